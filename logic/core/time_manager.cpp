/*
 * Timers wait in a list in request order, and Update polls them once per frame. Callbacks run
 * inside that walk and may add or cancel timers, so during it slots are marked instead of erased,
 * and Compact() drops them afterwards. The key returned by each Add method is the caller's handle
 * for cancelling.
 */
#include "logic/core/time_manager.h"

#include <algorithm>

namespace Hotfix::Manager {

TimeManager::TimeManager() = default;

int TimeManager::Append(std::unique_ptr<TimeCommands> command) {
    // Read before the move, which leaves `command` null.
    const int key = command->Key;
    commands.push_back(Slot{std::move(command)});
    return key;
}

int TimeManager::AddDelayAction(double delay, HotCallback<> callback) {
    return Append(std::make_unique<TimeCommands>(GetCommondKey(), std::move(callback), delay));
}

int TimeManager::AddLoopStepAction(double interval, double total, HotCallback<> action,
                                   HotCallback<> callback) {
    return Append(std::make_unique<LoopCommand>(GetCommondKey(), interval, total, std::move(action),
                                                std::move(callback)));
}

int TimeManager::AddHoldAction(HotBoolFunc action, double maxhold, HotCallback<> callback) {
    return Append(std::make_unique<HoldCommand>(GetCommondKey(), std::move(action), maxhold,
                                                std::move(callback)));
}

int TimeManager::AddFrameCountAction(int maxFrameCount, HotCallback<> callback) {
    return Append(
        std::make_unique<FrameCommand>(GetCommondKey(), maxFrameCount, std::move(callback)));
}

bool TimeManager::RemoveDelayAction(int key) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
        Slot& slot = commands[i];
        // A command whose callback is running is not yet marked, so it can still be found and
        // cancelled from inside that callback.
        if (slot.removed || slot.command->Key != key)
            continue;
        if (inPass) {
            // The running pass may still hold this place; it is dropped when the pass ends.
            slot.removed = true;
        } else {
            commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }
    return false;
}

void TimeManager::Start() {
    ManagerBase::Start();
}

void TimeManager::Update() {
    ManagerBase::Update();
    // Removals during the pass only mark; the marked commands leave the list when the pass
    // ends, also when a callback's error cuts the pass short.
    struct PassGuard {
        TimeManager& self;
        explicit PassGuard(TimeManager& s) : self(s) { self.inPass = true; }
        ~PassGuard() {
            self.inPass = false;
            self.Compact();
        }
    } guard(*this);
    // Indexes are used because a callback may append and reallocate the vector, which would
    // invalidate iterators. New slots land above `i`, so this walk does not reach them. An empty
    // list skips the loop.
    for (std::size_t i = commands.size(); i-- > 0;) {
        if (commands[i].removed)
            continue;
        // The slot is looked up again after the call, since the list may have moved meanwhile; the
        // command itself stays put on the heap.
        if (commands[i].command->IsComplete())
            commands[i].removed = true;
    }
}

// Keeps the remaining slots in request order; erasing destroys the marked commands and their
// callbacks.
void TimeManager::Compact() {
    commands.erase(
        std::remove_if(commands.begin(), commands.end(), [](const Slot& s) { return s.removed; }),
        commands.end());
}

std::size_t TimeManager::CommandCount() const {
    return static_cast<std::size_t>(
        std::count_if(commands.begin(), commands.end(), [](const Slot& s) { return !s.removed; }));
}

}  // namespace Hotfix::Manager
