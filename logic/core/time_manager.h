// `TimeManager`: deferred and repeated callbacks of the logic. Each request becomes a timer
// command with an integer key (1, 2, 3, ... in request order, never reused; -1 is what callers
// hold when they have no timer). Update checks every command once per frame and drops those that
// are complete; any command can be cancelled by its key without its callback being called.
//
//   int key = TimeManager::instance()->AddDelayAction(20, [this] { StopRecording(); });
//   TimeManager::instance()->RemoveDelayAction(key);
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "logic/core/hot_callback.h"
#include "logic/core/manager_base.h"
#include "logic/core/time_commands.h"

namespace Hotfix::Manager {

class TimeManager : public ManagerBase<TimeManager> {
public:
    TimeManager();

    int GetCommondKey() { return ++seqIndex; }

    // `callback` after `delay` seconds of real time.
    int AddDelayAction(double delay, HotCallback<> callback);
    // `action` every `interval` seconds of frame time (not at once), `callback` once `total`
    // seconds of real time have passed.
    int AddLoopStepAction(double interval, double total, HotCallback<> action,
                          HotCallback<> callback);
    // `callback` once `action` answers true or `maxhold` seconds have passed, whichever is first.
    int AddHoldAction(HotBoolFunc action, double maxhold, HotCallback<> callback);
    // `callback` in the (N+1)-th frame after the request.
    int AddFrameCountAction(int maxFrameCount, HotCallback<> callback);
    // Removes the command with this key without calling it; false when there is none.
    bool RemoveDelayAction(int key);

    void Start() override;
    // Checks the commands that exist when the pass begins, from the last to the first, and
    // removes the complete ones. Commands added meanwhile are first checked in the next frame.
    void Update() override;

    // The live commands (also those cancelled or completed earlier in a running pass).
    std::size_t CommandCount() const;

private:
    int Append(std::unique_ptr<TimeCommands> command);
    void Compact();

    struct Slot {
        std::unique_ptr<TimeCommands> command;
        bool removed = false;  // completed or cancelled during the running pass
    };

    int seqIndex = 0;
    std::vector<Slot> commands;
    bool inPass = false;
};

}  // namespace Hotfix::Manager
