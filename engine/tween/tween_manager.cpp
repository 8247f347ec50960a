/*
 * Owns the root nodes and steps them from the loop's Update hook. The factory methods build a node
 * and pass it to adopt(), which stamps it with the current frame and stores it; the caller gets a
 * weak handle. Nodes leave by flag: killed, completed, or given a parent when a sequence takes
 * them over. Flagged nodes are swept out after the loop in update(), so that it can iterate by
 * index while callbacks add tweens.
 */
#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/tween_node.h"
#include "engine/tween/value_node.h"

namespace pelumo {
namespace {

TweenManager* g_current = nullptr;  // the newest live manager, for code without a loop at hand

}  // namespace

TweenManager::TweenManager(FrameLoop& loop) : loop_(loop) {
    hook_ = loop_.add_hook(FramePhase::Update, [this] { update(loop_.time().delta); });
    previous_current_ = g_current;
    g_current = this;
}

TweenManager::~TweenManager() {
    // The hook's closure holds this manager's address, so it must be removed before the manager
    // goes.
    loop_.remove_hook(hook_);
    for (auto& n : running_) n->killed = true;
    if (g_current == this)
        g_current = previous_current_;
}

TweenManager* TweenManager::current() {
    return g_current;
}

Tween TweenManager::adopt(std::shared_ptr<detail::TweenNode> node) {
    node->created_frame = loop_.time().frame;
    running_.push_back(node);
    return Tween(node);
}

Tween TweenManager::value(std::shared_ptr<detail::ValueTween> node, double duration) {
    node->duration = std::max(0.0, duration);
    return adopt(std::move(node));
}

Sequence TweenManager::sequence() {
    auto node = std::make_shared<detail::SequenceNode>();
    Tween t = adopt(node);
    return Sequence(t.node_);
}

Tween TweenManager::delayed_call(double seconds, std::function<void()> fn) {
    auto node = std::make_shared<detail::CallbackNode>();
    node->call = std::move(fn);
    node->delay = std::max(0.0, seconds);
    return adopt(node);
}

Tween TweenManager::to(std::function<float()> get, std::function<void(float)> set, float end,
                       double duration) {
    // No life token is passed here or in the other two overloads, so whatever the functions
    // capture must outlive the tween, unless it is linked with set_link() or killed in time.
    return value(detail::value_node<float>(std::move(get), std::move(set), end), duration);
}

Tween TweenManager::to(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end,
                       double duration) {
    return value(detail::value_node<Vec2>(std::move(get), std::move(set), end), duration);
}

Tween TweenManager::to(std::function<Color()> get, std::function<void(Color)> set, Color end,
                       double duration) {
    return value(detail::value_node<Color>(std::move(get), std::move(set), end), duration);
}

void TweenManager::update(double dt) {
    const std::uint64_t frame = loop_.time().frame;
    updating_ = true;
    // By index: callbacks may make new tweens, which wait for the next frame.
    for (std::size_t i = 0; i < running_.size(); ++i) {
        // A shared copy rather than a reference, because a callback may append to running_ and
        // reallocate it while this node is still advancing.
        std::shared_ptr<detail::TweenNode> node = running_[i];
        if (node->parent || node->killed || node->completed || node->paused)
            continue;
        if (node->created_frame == frame)
            continue;
        // Killed rather than completed, so on_complete does not run for a lost target.
        if (node->lost()) {
            node->killed = true;
            continue;
        }
        node->advance(dt);
    }
    updating_ = false;
    std::erase_if(running_, [](const std::shared_ptr<detail::TweenNode>& n) {
        return n->parent || n->killed || n->completed;
    });
}

void TweenManager::kill_all(bool complete) {
    // A copy: completions may make new tweens, which live on.
    auto nodes = running_;
    for (auto& n : nodes) {
        if (n->parent || n->killed)
            continue;
        if (complete)
            n->finish();
        n->killed = true;
    }
    // During update() the nodes stay in place, as its index loop is still going; its own sweep
    // removes them.
    if (!updating_) {
        std::erase_if(running_, [](const std::shared_ptr<detail::TweenNode>& n) {
            return n->parent || n->killed || n->completed;
        });
    }
}

std::size_t TweenManager::active_count() const {
    // Tests the flags because ended nodes can still be in the list until the next sweep.
    return static_cast<std::size_t>(
        std::count_if(running_.begin(), running_.end(),
                      [](const auto& n) { return !n->parent && !n->killed && !n->completed; }));
}

}  // namespace pelumo
