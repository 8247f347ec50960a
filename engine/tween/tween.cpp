/*
 * Forwards calls on handles to the shared nodes behind them. Each Tween call locks the weak
 * pointer first and, when the node is gone, does nothing or returns a zero value, so handles may
 * outlive their tweens. The setters change fields that the node or the manager reads on later
 * steps. Sequence methods go through sequence(), which refuses a timeline that has begun, and then
 * place nodes at start times in seconds.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_node.h"

namespace pelumo {

using detail::CallbackNode;
using detail::SequenceNode;
using detail::TweenNode;

bool Tween::active() const {
    auto n = lock();
    // dead() also looks at the parents, so a child reads inactive as soon as the sequence around
    // it is killed.
    return n && !n->completed && !n->dead();
}

Tween& Tween::set_delay(double seconds) {
    if (auto n = lock())
        n->delay = std::max(0.0, seconds);
    return *this;
}

Tween& Tween::set_loops(int loops) {
    if (auto n = lock()) {
        // A sequence's length takes in each child's full span, which would be infinite for an
        // endless child.
        if (loops < 0 && n->parent) {
            Log::warn("tween: a tween inside a sequence cannot loop without end; it runs once");
            loops = 1;
        }
        n->loops = loops < 0 ? -1 : std::max(1, loops);
    }
    return *this;
}

Tween& Tween::set_ease(Ease curve) {
    if (auto n = lock()) {
        if (auto* v = dynamic_cast<detail::ValueTween*>(n.get()))
            v->curve = curve;
    }
    return *this;
}

Tween& Tween::on_complete(std::function<void()> fn) {
    if (auto n = lock())
        n->on_complete = std::move(fn);
    return *this;
}

Tween& Tween::on_loop(std::function<void()> fn) {
    if (auto n = lock())
        n->on_loop = std::move(fn);
    return *this;
}

Tween& Tween::set_link(SceneObject& object) {
    if (auto n = lock())
        n->link = object.life_token();
    return *this;
}

Tween& Tween::pause() {
    // TweenManager::update() skips a node with this flag, so neither its delay nor its position
    // moves on while it is paused.
    if (auto n = lock())
        n->paused = true;
    return *this;
}

Tween& Tween::play() {
    if (auto n = lock())
        n->paused = false;
    return *this;
}

bool Tween::paused() const {
    auto n = lock();
    return n && n->paused;
}

void Tween::kill(bool complete) {
    auto n = lock();
    if (!n || n->killed)
        return;
    if (n->parent) {
        Log::warn("tween: a tween inside a sequence is stopped through its sequence");
        return;
    }
    // Has to come before the killed flag is set, because finish() returns at once on a dead node.
    if (complete)
        n->finish();
    n->killed = true;
}

double Tween::duration() const {
    auto n = lock();
    return n ? n->loop_duration() : 0.0;
}

double Tween::elapsed() const {
    auto n = lock();
    return n ? n->elapsed() : 0.0;
}

int Tween::completed_loops() const {
    auto n = lock();
    return n ? n->completed_loops() : 0;
}

// ---- sequences

std::shared_ptr<SequenceNode> Sequence::sequence(const char* operation) const {
    auto n = std::dynamic_pointer_cast<SequenceNode>(lock());
    if (!n) {
        Log::warn(std::string("tween: ") + operation + " on a sequence that is gone");
        return nullptr;
    }
    if (n->advanced || n->dead()) {
        Log::warn(std::string("tween: ") + operation + " on a sequence that has already started");
        return nullptr;
    }
    return n;
}

double Sequence::end_of(const char* operation) const {
    auto s = sequence(operation);
    return s ? s->loop_duration() : -1.0;
}

Sequence& Sequence::place(double at, const Tween& tween, const char* operation) {
    auto s = sequence(operation);
    if (!s)
        return *this;
    auto child = tween.lock();
    if (!child || child->dead() || child->completed) {
        Log::warn(std::string("tween: ") + operation + " of a tween that is gone");
        return *this;
    }
    if (child->parent || child->advanced) {
        Log::warn(std::string("tween: ") + operation +
                  " of a tween that is already running or in a sequence");
        return *this;
    }
    // Walks from this sequence up through its parents. If A already sits in B, placing B into A
    // finds B as A's parent and is refused; otherwise dead() and loop_duration() would go round
    // without end.
    for (const TweenNode* p = s.get(); p; p = p->parent) {
        if (p == child.get()) {
            Log::warn(std::string("tween: ") + operation + " of a sequence into itself");
            return *this;
        }
    }
    if (child->endless()) {
        Log::warn("tween: a tween inside a sequence cannot loop without end; it runs once");
        child->loops = 1;
    }
    // This sets the child's parent, after which the manager no longer drives it and drops its own
    // reference; the sequence's entry then keeps it alive.
    s->place(std::max(0.0, at), std::move(child));
    return *this;
}

Sequence& Sequence::append(const Tween& tween) {
    // The end counts delays and loops: a child with a delay of 1 s and two loops of 2 s spans 5 s,
    // so an append after it lands 5 s past its start.
    const double end = end_of("append");
    return end < 0 ? *this : place(end, tween, "append");
}

Sequence& Sequence::join(const Tween& tween) {
    auto s = sequence("join");
    return s ? place(s->last_start(), tween, "join") : *this;
}

Sequence& Sequence::insert(double at, const Tween& tween) {
    return place(at, tween, "insert");
}

Sequence& Sequence::append_interval(double seconds) {
    if (auto s = sequence("append_interval"))
        s->extend(std::max(0.0, seconds));
    return *this;
}

Sequence& Sequence::prepend_interval(double seconds) {
    if (auto s = sequence("prepend_interval"))
        s->shift(std::max(0.0, seconds));
    return *this;
}

Sequence& Sequence::append_callback(std::function<void()> fn) {
    const double end = end_of("append_callback");
    return end < 0 ? *this : insert_callback(end, std::move(fn));
}

Sequence& Sequence::insert_callback(double at, std::function<void()> fn) {
    if (auto s = sequence("insert_callback")) {
        // The node never enters the manager's list, since the sequence alone drives and owns it.
        // Placing it also moves the last start, so a join() after it starts together with the
        // callback.
        auto node = std::make_shared<CallbackNode>();
        node->call = std::move(fn);
        s->place(std::max(0.0, at), std::move(node));
    }
    return *this;
}

}  // namespace pelumo
