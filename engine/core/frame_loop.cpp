#include "engine/core/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace pelumo {
namespace {

FrameLoop* g_current = nullptr;  // the process's one loop, set for its lifetime

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A real frame never advances the clocks by more than this, so a stall (a debugger, a slow
// load) does not make timers and tweens jump.
constexpr double kMaxRealDelta = 0.25;

}  // namespace

FrameLoop::FrameLoop(std::optional<double> fixed_dt) : fixed_dt_(fixed_dt) {
    if (fixed_dt_ && *fixed_dt_ <= 0.0) fixed_dt_ = 0.02;
    real_start_ = last_real_ = steady_seconds();
    routines_.set_clock([this] { return time_.time; });
    if (!g_current) g_current = this;
}

FrameLoop::~FrameLoop() {
    routines_.stop_all();
    if (g_current == this) g_current = nullptr;
}

FrameLoop* FrameLoop::current() { return g_current; }

FrameLoop::HookId FrameLoop::add_hook(FramePhase phase, Hook hook) {
    const HookId id = next_hook_++;
    hooks_.emplace(id, HookEntry{phase, std::move(hook)});
    return id;
}

void FrameLoop::remove_hook(HookId id) { hooks_.erase(id); }

void FrameLoop::run_phase(FramePhase phase) {
    // Take the ids first: hooks may add or remove hooks while they run.
    std::vector<HookId> ids;
    ids.reserve(hooks_.size());
    for (const auto& [id, entry] : hooks_) {
        if (entry.phase == phase) ids.push_back(id);
    }
    for (HookId id : ids) {
        auto it = hooks_.find(id);
        if (it == hooks_.end()) continue;
        Hook hook = it->second.hook;  // a copy: the hook may remove itself
        hook();
    }
}

void FrameLoop::advance_clock() {
    ++time_.frame;
    if (fixed_dt_) {
        time_.delta = *fixed_dt_;
        // Multiplying instead of summing keeps long simulated runs exact.
        time_.time = static_cast<double>(time_.frame) * *fixed_dt_;
        time_.realtime = time_.time;
        return;
    }
    const double now = steady_seconds();
    time_.delta = std::min(now - last_real_, kMaxRealDelta);
    last_real_ = now;
    time_.time += time_.delta;
    time_.realtime = now - real_start_;
}

void FrameLoop::run_frame() {
    advance_clock();
    run_phase(FramePhase::Poll);
    queue_.drain();
    fixed_accumulator_ += time_.delta;
    while (fixed_accumulator_ >= time_.fixed_delta - 1e-9) {
        fixed_accumulator_ -= time_.fixed_delta;
        run_phase(FramePhase::Fixed);
    }
    routines_.tick();
    run_phase(FramePhase::Update);
    run_phase(FramePhase::LateUpdate);
    run_phase(FramePhase::EndOfFrame);
    run_phase(FramePhase::Draw);
}

void FrameLoop::run(double max_fps) {
    while (!quit_requested_) run_paced_frame(max_fps);
    run_quit_hooks();
}

void FrameLoop::run_paced_frame(double max_fps) {
    const double start = steady_seconds();
    run_frame();
    if (!fixed_dt_ && max_fps > 0.0) {
        const double spare = 1.0 / max_fps - (steady_seconds() - start);
        if (spare > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
    }
}

void FrameLoop::request_quit() { quit_requested_ = true; }

void FrameLoop::run_quit_hooks() {
    if (quit_hooks_ran_) return;
    quit_hooks_ran_ = true;
    run_phase(FramePhase::Quit);
}

double Time::delta() { return g_current ? g_current->time().delta : 0.0; }
double Time::time() { return g_current ? g_current->time().time : 0.0; }
double Time::realtime() { return g_current ? g_current->time().realtime : 0.0; }
std::uint64_t Time::frame() { return g_current ? g_current->time().frame : 0; }

}  // namespace pelumo
