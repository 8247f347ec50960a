/*
 * Each command decides on its own, when polled, whether it has ended: by a real-time deadline, a
 * condition, or a countdown of polls. `bDone` latches that decision, so polling a finished command
 * again returns true without a second callback.
 */
#include "logic/core/time_commands.h"

#include "engine/core/frame_loop.h"

namespace Hotfix::Manager {

TimeCommands::TimeCommands(int k, HotCallback<> cb, double delay)
    : Key(k),
      startTime(pelumo::Time::realtime()),
      endTime(startTime + delay),
      callback(std::move(cb)) {}

bool TimeCommands::IsComplete() {
    if (!bDone && pelumo::Time::realtime() >= endTime) {
        bDone = true;
        if (callback)
            callback();
    }
    return bDone;
}

LoopCommand::LoopCommand(int k, double inter, double total, HotCallback<> loop, HotCallback<> cb)
    : TimeCommands(k, std::move(cb), total), interVal(inter), loopAction(std::move(loop)) {}

bool LoopCommand::IsComplete() {
    if (bDone)
        return true;
    const double frame = pelumo::Time::delta();
    // The end is tested before the step, so the finishing check calls only the completion
    // callback, even when a step is due.
    if (pelumo::Time::realtime() > endTime + frame) {
        bDone = true;
        timecount = 0.0;
        if (callback)
            callback();
        return true;
    }
    // The sum is tested before this frame is added, and the reset drops any excess. With an
    // interval of 1.0 and frames of 0.4, the checks see 0, 0.4, 0.8, 1.2: the fourth calls, then
    // every third.
    if (timecount >= interVal) {
        if (loopAction)
            loopAction();
        timecount = 0.0;
    }
    timecount += frame;
    return false;
}

HoldCommand::HoldCommand(int k, HotBoolFunc hbf, double maxHold, HotCallback<> cb)
    : TimeCommands(k, std::move(cb), maxHold), holdfunc(std::move(hbf)) {}

bool HoldCommand::IsComplete() {
    if (!bDone && (pelumo::Time::realtime() >= endTime || (holdfunc && holdfunc()))) {
        bDone = true;
        if (callback)
            callback();
    }
    return bDone;
}

FrameCommand::FrameCommand(int k, int frameCount, HotCallback<> cb)
    : TimeCommands(k, std::move(cb), 0.0), maxFrameCount(frameCount) {}

bool FrameCommand::IsComplete() {
    if (bDone)
        return true;
    if (maxFrameCount > 0) {
        --maxFrameCount;
        return false;
    }
    maxFrameCount = 0;
    bDone = true;
    if (callback)
        callback();
    return true;
}

}  // namespace Hotfix::Manager
