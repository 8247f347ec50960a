// Handles to running tweens and sequences. A handle does not own its tween: the tween manager
// (or the sequence a tween was put into) does, and a handle to a tween that has completed or was
// killed reads inactive and ignores every call.
//
//   Sequence s = tweens.sequence();
//   s.append(tweens.local_x(duck, -800, 50.0)).set_delay(3.0).set_loops(-1);
//   s.kill();  // stops where it is; no completion
//
// Timing: a tween made during a frame first moves in the next frame's Update phase, by that
// frame's delta, so on the simulated clock a 2 s tween made at time t shows its end value on the
// frame whose time is t + 2 and completes on that frame. Delays come once, before the first loop;
// each new loop starts again from the start values read when the tween first started.
#pragma once

#include <functional>
#include <memory>

#include "engine/tween/easing.h"

namespace pelumo {

class SceneObject;
class TweenManager;

namespace detail {
class TweenNode;
class SequenceNode;
}  // namespace detail

class Tween {
public:
    Tween() = default;

    // Running or waiting to run: neither completed nor killed.
    bool active() const;
    explicit operator bool() const { return active(); }

    // Seconds before the first loop (has no effect once the tween has started moving).
    Tween& set_delay(double seconds);
    // How many loops; negative for endless. 0 counts as 1.
    Tween& set_loops(int loops);
    // The curve of a value tween (sequences run their children on their own curves).
    Tween& set_ease(Ease curve);
    // Called once, after the last loop has shown its end values (never for a killed tween).
    Tween& on_complete(std::function<void()> fn);
    // Called after every loop.
    Tween& on_loop(std::function<void()> fn);
    // Kills the tween, without completion, once `object` is destroyed.
    Tween& set_link(SceneObject& object);
    Tween& pause();
    Tween& play();
    bool paused() const;

    // Stops the tween where it is. With `complete` it first jumps to its end (the end of the
    // current loop when endless) and calls its completion. A tween inside a sequence is
    // controlled through the sequence: killing it alone is refused with a warning.
    void kill(bool complete = false);

    // One loop's length in seconds; 0 when inactive.
    double duration() const;
    // Time taken so far, the delay included.
    double elapsed() const;
    int completed_loops() const;

protected:
    friend class TweenManager;
    friend class Sequence;
    explicit Tween(std::weak_ptr<detail::TweenNode> node) : node_(std::move(node)) {}
    std::shared_ptr<detail::TweenNode> lock() const { return node_.lock(); }
    std::weak_ptr<detail::TweenNode> node_;
};

// A timeline of tweens, intervals and callbacks. It can be built until it first moves (the frame
// it was made in); after that its shape is fixed and additions are refused with a warning.
class Sequence : public Tween {
public:
    Sequence() = default;

    // At the end of the sequence. The tween must not have moved yet (make it the same frame);
    // it then belongs to the sequence.
    Sequence& append(const Tween& tween);
    // At the start of the last tween or callback placed.
    Sequence& join(const Tween& tween);
    // At `at` seconds from the sequence's start.
    Sequence& insert(double at, const Tween& tween);
    // An empty stretch at the end.
    Sequence& append_interval(double seconds);
    // An empty stretch at the start (everything placed so far moves later).
    Sequence& prepend_interval(double seconds);
    Sequence& append_callback(std::function<void()> fn);
    Sequence& insert_callback(double at, std::function<void()> fn);

private:
    friend class TweenManager;
    explicit Sequence(std::weak_ptr<detail::TweenNode> node) : Tween(std::move(node)) {}
    std::shared_ptr<detail::SequenceNode> sequence(const char* operation) const;
    Sequence& place(double at, const Tween& tween, const char* operation);
    // Where the next append goes; negative when the sequence cannot be built any more.
    double end_of(const char* operation) const;
};

}  // namespace pelumo
