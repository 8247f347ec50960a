// The frame loop and its clocks. One frame: poll platform events and input; deliver completions
// posted by worker threads; fixed steps of 0.02 s; resume routines; per-frame calls; late calls;
// end-of-frame work (deferred destruction); draw. Real clock, or a simulated one (`--fixed-dt S`)
// on which each frame advances both clocks by exactly S and frames run back to back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "engine/core/main_queue.h"
#include "engine/core/routine.h"

namespace pelumo {

struct FrameTime {
    double delta = 0.0;          // seconds since the previous frame
    double time = 0.0;           // seconds since start-up, advanced by delta every frame
    double realtime = 0.0;       // real time since start-up (equals `time` on the simulated clock)
    double fixed_delta = 0.02;   // length of one fixed step
    std::uint64_t frame = 0;     // frames started so far
};

enum class FramePhase { Poll, Fixed, Update, LateUpdate, EndOfFrame, Draw, Quit };

class FrameLoop {
public:
    using Hook = std::function<void()>;
    using HookId = std::uint64_t;

    // With `fixed_dt` the loop runs on the simulated clock.
    explicit FrameLoop(std::optional<double> fixed_dt = std::nullopt);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // The loop of this process while one exists (the engine has exactly one), or null.
    static FrameLoop* current();

    bool simulated() const { return fixed_dt_.has_value(); }
    const FrameTime& time() const { return time_; }
    MainThreadQueue& queue() { return queue_; }
    RoutineScheduler& routines() { return routines_; }

    // Hooks of one phase run in the order they were added. Removing a hook while its phase runs
    // is safe; a hook added during a phase first runs in the next frame.
    HookId add_hook(FramePhase phase, Hook hook);
    void remove_hook(HookId id);

    // Runs one frame.
    void run_frame();
    // Runs frames until quit is requested (on the real clock at most `max_fps` frames a second).
    void run(double max_fps = 60.0);
    // Runs one frame as run() does: on the real clock it then sleeps out the rest of the frame's
    // share of a second at `max_fps`, so frames driven one at a time (a script) are paced like an
    // ordinary run; on the simulated clock frames still run back to back.
    void run_paced_frame(double max_fps = 60.0);
    // Asks the loop to stop after the current frame; the Quit hooks run once, then.
    void request_quit();
    bool quit_requested() const { return quit_requested_; }
    // Runs the Quit hooks (once) without waiting for run() to notice.
    void run_quit_hooks();

private:
    void run_phase(FramePhase phase);
    void advance_clock();

    std::optional<double> fixed_dt_;
    FrameTime time_;
    double fixed_accumulator_ = 0.0;
    double real_start_ = 0.0;
    double last_real_ = 0.0;
    MainThreadQueue queue_;
    RoutineScheduler routines_;
    struct HookEntry {
        FramePhase phase;
        Hook hook;
    };
    std::map<HookId, HookEntry> hooks_;  // ordered by id: insertion order
    HookId next_hook_ = 1;
    bool quit_requested_ = false;
    bool quit_hooks_ran_ = false;
};

// Read access to the current frame's time for code that has no loop reference (components,
// tweens, timers). All zero when no loop exists.
struct Time {
    static double delta();
    static double time();
    static double realtime();
    static std::uint64_t frame();
};

}  // namespace pelumo
