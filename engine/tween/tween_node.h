// The running state behind tween handles: a node advances through its delay and its loops on the
// time it is given, and shows its value at each position. Value tweens drive one property,
// sequences place child nodes on a timeline, callback nodes call a function when reached. Used by
// Tween, Sequence and TweenManager only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/tween/easing.h"

namespace pelumo::detail {

// Positions closer than this (seconds) count as equal, so sums of frame times that land on a
// tween's end finish it on that frame.
inline constexpr double kTweenEpsilon = 1e-6;

class TweenNode {
public:
    virtual ~TweenNode() = default;

    // --- settings
    double delay = 0.0;  // before the first loop only
    int loops = 1;       // negative: endless
    std::function<void()> on_complete;
    std::function<void()> on_loop;          // after each loop, the last one included
    std::shared_ptr<const LifeToken> link;  // killed once this object is gone

    // --- state
    TweenNode* parent = nullptr;  // the sequence that owns this node
    std::uint64_t created_frame = 0;
    bool killed = false;
    bool completed = false;
    bool paused = false;
    bool advanced = false;  // has been given time at least once (its shape is then fixed)

    bool endless() const { return loops < 0; }
    // Length of one loop in seconds.
    virtual double loop_duration() const = 0;
    // Delay plus every loop (infinite for endless loops).
    double span() const;
    // Killed, or inside a killed sequence.
    bool dead() const;
    // Its target or link is gone: it can never show anything again.
    bool lost() const { return (link && !link->alive) || target_gone(); }
    int completed_loops() const { return loops_done_; }
    double elapsed() const { return consumed_; }

    // Moves forward by `dt` seconds (0 starts a node without delay and shows its first state).
    void advance(double dt);
    // Moves to `local` seconds after this node's own start, forward only.
    void seek(double local);
    // Back to the state before it started; start values shown again when it had started.
    void reset();
    // Jumps to the end (the end of the current loop when endless) and completes.
    void finish();

protected:
    // Reads the start values, once, when the node first starts after its delay.
    virtual void capture() {}
    // Shows the state at `pos` seconds into the current loop.
    virtual void render(double pos) = 0;
    // Shows the start values again at the start of a new loop.
    virtual void restart_loop() = 0;
    virtual bool target_gone() const { return false; }

private:
    void complete();

    bool started_ = false;
    bool captured_ = false;
    double delay_left_ = -1.0;  // negative: not yet taken from `delay`
    double pos_ = 0.0;
    double consumed_ = 0.0;
    int loops_done_ = 0;
};

// Drives one value: `apply` receives the eased progress 0..1 (beyond it for back and elastic).
class ValueTween final : public TweenNode {
public:
    double duration = 0.0;
    Ease curve = Ease::Linear;
    std::function<void()> read_start;
    std::function<void(float)> apply;
    std::shared_ptr<const LifeToken> target;  // empty: a value without a scene target

    double loop_duration() const override { return duration; }
    bool has_target() const { return target != nullptr; }
    bool target_gone() const override { return target && !target->alive; }

protected:
    void capture() override;
    void render(double pos) override;
    void restart_loop() override { render(0.0); }
};

// Calls a function when its place in a sequence is reached (or after its delay when alone).
class CallbackNode final : public TweenNode {
public:
    std::function<void()> call;
    double loop_duration() const override { return 0.0; }

protected:
    void render(double) override;
    void restart_loop() override {}
};

class SequenceNode final : public TweenNode {
public:
    struct Entry {
        double start;
        std::shared_ptr<TweenNode> node;
    };

    double loop_duration() const override;
    // Places `node` at `start` (kept in order of start, later insertions after earlier ones).
    void place(double start, std::shared_ptr<TweenNode> node);
    // An empty stretch at the end.
    void extend(double seconds) { cursor_ = loop_duration() + seconds; }
    // Moves everything later by `seconds`.
    void shift(double seconds);
    double last_start() const { return last_start_; }
    const std::vector<Entry>& entries() const { return entries_; }

protected:
    void render(double pos) override;
    void restart_loop() override;
    bool target_gone() const override;

private:
    std::vector<Entry> entries_;
    double cursor_ = 0.0;
    double last_start_ = 0.0;
};

}  // namespace pelumo::detail
