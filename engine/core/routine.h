// Routines: C++20 coroutines that the frame loop resumes at most once per frame.
//
//   Routine fade(Image& img) {
//       co_await NextFrame{};
//       co_await waits::one_second;              // the shared 1 s wait
//       co_await WaitUntil{[&] { return done; }};
//       co_await WaitFor{operation};            // anything with is_done()
//       co_await child_routine();               // runs the child, resumes when it ends
//   }
//   RoutineHandle h = loop.routines().start(fade(img));
//
// start() runs the routine at once up to its first wait; from then on the scheduler resumes it in
// the routine phase of each frame whose wait is over. Stopping a routine destroys its frame at the
// next tick. An exception escaping a routine is logged and ends that routine only.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace pelumo {

class RoutineScheduler;

namespace detail {
struct RoutineState {
    std::coroutine_handle<> handle;
    std::function<bool()> ready;  // empty: resume at the next tick
    RoutineScheduler* scheduler = nullptr;
    bool done = false;
    bool stopped = false;
    RoutineState() = default;
    RoutineState(const RoutineState&) = delete;
    RoutineState& operator=(const RoutineState&) = delete;
    ~RoutineState() {
        if (handle) handle.destroy();
    }
};
}  // namespace detail

// What a routine function returns. Move-only; hand it to RoutineScheduler::start or co_await it
// from another routine.
class Routine {
public:
    struct promise_type {
        detail::RoutineState* state = nullptr;
        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state->done = true;
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };

    Routine() = default;
    bool valid() const { return state_ != nullptr; }

    // Awaiting a routine from another routine: the child is started and the parent resumes in a
    // frame after the child has ended.
    bool await_ready() const noexcept { return !state_ || state_->done; }
    void await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

private:
    friend class RoutineScheduler;
    explicit Routine(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::RoutineState> state_;
};

// A started routine. Copyable; does not keep the routine alive or running by itself.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool running() const;
    void stop();

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    std::weak_ptr<detail::RoutineState> state_;
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // The time that second-based waits measure; set by the frame loop.
    void set_clock(std::function<double()> now) { now_ = std::move(now); }
    double now() const { return now_ ? now_() : 0.0; }

    RoutineHandle start(Routine routine);
    // Resumes every routine whose wait is over; routines started during the tick wait for the next.
    void tick();
    void stop_all();
    std::size_t count() const { return routines_.size(); }

private:
    std::function<double()> now_;
    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
};

// ---- waits ----------------------------------------------------------------------------------

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        h.promise().state->ready = nullptr;
    }
    void await_resume() const noexcept {}
};

// Waits a number of seconds of frame time. One object may be awaited by many routines at once:
// each wait starts when it is awaited.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return seconds <= 0.0; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

namespace waits {
inline constexpr WaitSeconds one_second{1.0};
inline constexpr WaitSeconds half_second{0.5};
}  // namespace waits

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        h.promise().state->ready = condition;
    }
    void await_resume() const noexcept {}
};

// Waits for an operation that offers is_done() (an asset handle, a download, ...). The operation
// must outlive the wait.
template <class Op>
struct WaitFor {
    Op& op;
    bool await_ready() const { return op.is_done(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        Op* p = &op;
        h.promise().state->ready = [p] { return p->is_done(); };
    }
    void await_resume() const noexcept {}
};
template <class Op>
WaitFor(Op&) -> WaitFor<Op>;

}  // namespace pelumo
