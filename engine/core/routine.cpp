/*
 * Runs coroutines from a list of shared states, each owning its coroutine frame. start() resumes a
 * routine up to its first wait; a wait's await_suspend stores a condition in `ready`, and tick()
 * polls it and resumes the routine once it holds. Ended or stopped states leave the list, and the
 * frame is destroyed with the last reference to its state.
 */
#include "engine/core/routine.h"

#include <exception>
#include <string>

#include "engine/core/log.h"

namespace pelumo {

Routine Routine::promise_type::get_return_object() {
    auto s = std::make_shared<detail::RoutineState>();
    s->handle = std::coroutine_handle<promise_type>::from_promise(*this);
    // A plain pointer, because the state owns the frame that holds this promise; a shared one
    // would be a cycle that keeps both alive.
    state = s.get();
    return Routine(std::move(s));
}

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::error("routine failed with an unknown exception");
    }
    state->done = true;
}

void Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    auto* scheduler = parent.promise().state->scheduler;
    auto child = state_;
    // Capturing the child's shared state keeps its result readable after the scheduler has dropped
    // the child from its list.
    parent.promise().state->ready = [child] { return child->done || child->stopped; };
    if (scheduler) scheduler->start(Routine(child));
}

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->done && !s->stopped;
}

void RoutineHandle::stop() {
    if (auto s = state_.lock()) s->stopped = true;
}

RoutineScheduler::~RoutineScheduler() { stop_all(); }

RoutineHandle RoutineScheduler::start(Routine routine) {
    auto s = routine.state_;
    // A routine that already has a scheduler is not resumed again; the caller just gets a handle
    // to it.
    if (!s || s->done || s->scheduler) return RoutineHandle(s);
    s->scheduler = this;
    routines_.push_back(s);
    s->handle.resume();  // up to the first wait
    return RoutineHandle(s);
}

void RoutineScheduler::tick() {
    // Routines started during the tick land past `n` and wait for the next one. The second bound
    // covers a routine that calls stop_all() and empties the list.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        // The copied pointer keeps the frame alive while it runs, even if the list is cleared or
        // reallocated meanwhile.
        auto s = routines_[i];
        if (s->done || s->stopped) continue;
        if (s->ready && !s->ready()) continue;
        // Cleared before resuming, since the routine stores its next condition while it runs.
        s->ready = nullptr;
        s->handle.resume();
    }
    std::erase_if(routines_, [](const auto& s) { return s->done || s->stopped; });
}

void RoutineScheduler::stop_all() {
    for (auto& s : routines_) s->stopped = true;
    routines_.clear();
}

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* state = h.promise().state;
    RoutineScheduler* scheduler = state->scheduler;
    // Awaiting one second at clock 2.0 gives target 3.0, so the routine resumes in the first tick
    // whose clock has reached it.
    const double target = (scheduler ? scheduler->now() : 0.0) + seconds;
    state->ready = [scheduler, target] {
        // A small tolerance keeps waits on the simulated clock exact despite rounding.
        return scheduler && scheduler->now() >= target - 1e-9;
    };
}

}  // namespace pelumo
