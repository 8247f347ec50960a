// The timer commands of `TimeManager`: a call after a delay (`TimeCommands`), repeated calls at
// an interval for a total time (`LoopCommand`), a wait for a condition with a time limit
// (`HoldCommand`) and a call after a number of frames (`FrameCommand`). Each is checked once per
// frame through IsComplete(); a command sets `bDone` before it calls its completion callback, so
// a callback that fails still leaves its command complete. Real time is the engine's real time
// since start-up; frame time is the current frame's duration.
#pragma once

#include "logic/core/hot_callback.h"

namespace Hotfix::Manager {

class TimeCommands {
public:
    TimeCommands(int k, HotCallback<> cb, double delay);
    virtual ~TimeCommands() = default;

    // Checks the command against the current time; true once it is complete.
    virtual bool IsComplete();

    int Key;
    double startTime;  // real time at creation
    double endTime;    // startTime plus the duration
    HotCallback<> callback;
    bool bDone = false;
};

class LoopCommand : public TimeCommands {
public:
    LoopCommand(int k, double inter, double total, HotCallback<> loop, HotCallback<> cb);
    bool IsComplete() override;

    int loopCount = 0;  // not used
    double interVal;    // interval between two loop calls, in frame time
    HotCallback<> loopAction;
    double timecount = 0.0;  // frame time accumulated since the last loop call
};

class HoldCommand : public TimeCommands {
public:
    HoldCommand(int k, HotBoolFunc hbf, double maxHold, HotCallback<> cb);
    bool IsComplete() override;

    HotBoolFunc holdfunc;
};

class FrameCommand : public TimeCommands {
public:
    FrameCommand(int k, int frameCount, HotCallback<> cb);
    bool IsComplete() override;

    int maxFrameCount;  // frames still to wait
};

}  // namespace Hotfix::Manager
