/*
 * Moves tweens through time: TweenNode::advance() uses up the delay, moves the position, wraps
 * loops and calls render(), which each kind of node fills in. A value tween turns the position
 * into an eased write, a callback node makes its call, and a sequence seeks its children to the
 * same moment, so time flows from the root down. Callbacks may kill the node that runs them, so
 * dead() is asked again before work goes on.
 */
#include "engine/tween/tween_node.h"

#include <algorithm>
#include <limits>

namespace pelumo::detail {
namespace {

// Runs a copy, so the callback may kill or release the node that holds it.
void fire(const std::function<void()>& fn) {
    if (!fn)
        return;
    auto call = fn;
    call();
}

// Counts the value tweens below `node` that have a scene target, and how many of them still do.
void count_targets(const TweenNode& node, int& bound, int& alive) {
    if (const auto* v = dynamic_cast<const ValueTween*>(&node)) {
        if (v->has_target()) {
            ++bound;
            if (!v->lost())
                ++alive;
        }
        return;
    }
    if (const auto* s = dynamic_cast<const SequenceNode*>(&node)) {
        for (const auto& e : s->entries()) count_targets(*e.node, bound, alive);
    }
}

}  // namespace

double TweenNode::span() const {
    if (endless())
        return std::numeric_limits<double>::infinity();
    return delay + loop_duration() * std::max(1, loops);
}

bool TweenNode::dead() const {
    for (const TweenNode* n = this; n; n = n->parent) {
        if (n->killed)
            return true;
    }
    return false;
}

// With a delay of 1, a length of 2 and two loops, a first step of 1.5 uses up the delay and
// renders at 0.5. A next step of 2 reaches 2.5, renders the end, counts a loop and renders the new
// loop at 0.5.
void TweenNode::advance(double dt) {
    if (completed || dead())
        return;
    advanced = true;
    dt = std::max(0.0, dt);
    consumed_ += dt;
    if (!started_) {
        // Negative means not loaded yet; loading on the first step lets a set_delay() made after
        // creation still count.
        if (delay_left_ < 0.0)
            delay_left_ = delay;
        delay_left_ -= dt;
        if (delay_left_ > kTweenEpsilon)
            return;
        dt = std::max(0.0, -delay_left_);
        delay_left_ = 0.0;
        started_ = true;
        // reset() leaves captured_ set, so a child replayed by a looping sequence starts from the
        // values read the first time.
        if (!captured_) {
            captured_ = true;
            capture();
        }
    }
    const double d = loop_duration();
    const int total_loops = endless() ? -1 : std::max(1, loops);
    pos_ += dt;
    while (pos_ >= d - kTweenEpsilon) {
        render(d);
        if (dead())
            return;
        ++loops_done_;
        fire(on_loop);
        if (dead())
            return;
        if (total_loops > 0 && loops_done_ >= total_loops) {
            complete();
            return;
        }
        restart_loop();
        if (dead())
            return;
        pos_ = std::max(0.0, pos_ - d);
        if (d <= kTweenEpsilon)
            return;  // a loop of no length: one per step, never a spin
    }
    render(pos_);
}

void TweenNode::seek(double local) {
    if (completed)
        return;
    // consumed_ includes the delay, so the difference is the part not yet run: seeking 1.2 with
    // 0.5 consumed advances by 0.7. An earlier moment gives 0, not a step back.
    advance(std::max(0.0, local - consumed_));
}

void TweenNode::reset() {
    if (started_)
        restart_loop();
    started_ = false;
    completed = false;
    delay_left_ = -1.0;
    pos_ = 0.0;
    consumed_ = 0.0;
    loops_done_ = 0;
}

void TweenNode::finish() {
    if (completed || dead())
        return;
    if (!endless()) {
        advance(span() - consumed_ + kTweenEpsilon);
        return;
    }
    if (!started_)
        advance(std::max(0.0, (delay_left_ < 0.0 ? delay : delay_left_)));
    if (dead())
        return;
    render(loop_duration());
    if (dead())
        return;
    complete();
}

void TweenNode::complete() {
    // Set before the callback runs, so the callback already finds the handle inactive.
    completed = true;
    fire(on_complete);
}

// ---- value tweens

void ValueTween::capture() {
    if (read_start && !target_gone())
        read_start();
}

void ValueTween::render(double pos) {
    if (target_gone() || !apply)
        return;
    const double u = duration > 0.0 ? pos / duration : 1.0;
    apply(ease(curve, static_cast<float>(std::clamp(u, 0.0, 1.0))));
}

// ---- callbacks

void CallbackNode::render(double) {
    fire(call);
}

// ---- sequences

double SequenceNode::loop_duration() const {
    double d = cursor_;
    for (const auto& e : entries_) d = std::max(d, e.start + e.node->span());
    return d;
}

void SequenceNode::place(double start, std::shared_ptr<TweenNode> node) {
    node->parent = this;
    // upper_bound puts the node behind those with an equal start, so they run in the order of
    // placing, and keeps the entries sorted, which render() relies on to stop early.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), start,
                               [](double s, const Entry& e) { return s < e.start; });
    entries_.insert(at, Entry{start, std::move(node)});
    last_start_ = start;
}

void SequenceNode::shift(double seconds) {
    for (auto& e : entries_) e.start += seconds;
    cursor_ += seconds;
    last_start_ += seconds;
}

void SequenceNode::render(double pos) {
    // Children run in order of their start, so a later child reads its start values after an
    // earlier one on the same property has reached its end.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (dead())
            return;
        const Entry& e = entries_[i];
        if (pos + kTweenEpsilon < e.start)
            break;
        auto node = e.node;  // a callback may change the sequence's owners, not its entries
        if (!node->completed)
            node->seek(pos - e.start);
    }
}

void SequenceNode::restart_loop() {
    // Runs from last to first, the reverse of render(), so where resetting children write the same
    // property, the earliest one has the last word.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) it->node->reset();
}

bool SequenceNode::target_gone() const {
    int bound = 0;
    int alive = 0;
    for (const auto& e : entries_) count_targets(*e.node, bound, alive);
    // With no bound target at all, as in a sequence of callbacks alone, the sequence does not
    // count as gone.
    return bound > 0 && alive == 0;
}

}  // namespace pelumo::detail
