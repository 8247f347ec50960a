// The event system: each frame it takes the pointer events from Input and delivers them to the
// scene through hit testing. Hit testing picks the topmost raycast target under the point in
// draw order (canvas order, then depth first in sibling order); targets outside an enclosing
// mask, inactive objects and disabled components are never hit. A tap reaches only what is on
// top. A drag begins once the pointer moved `drag_threshold` pixels from where it went down;
// a drag that began ends the press without a click.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/input/input.h"
#include "engine/input/pointer_events.h"
#include "engine/scene/scene.h"

namespace pelumo {

// Why a point does or does not reach an object (for the automation runner's messages).
struct HitReport {
    enum class Outcome { Reaches, Missing, Hidden, NotATarget, Outside, Covered };
    Outcome outcome = Outcome::Missing;
    Ref<SceneObject> topmost;  // what the point hits instead (Covered), or the target
    std::string reason;        // a readable sentence for anything but Reaches
};

class EventSystem {
public:
    // Hooks into the Poll phase of `loop` when one is given: input.begin_frame(), then process().
    // Create it after the platform's own Poll hook, so that this frame's events are seen.
    EventSystem(Scene& scene, Input& input, FrameLoop* loop = FrameLoop::current());
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem* current();

    // Delivers the pointer events of the current frame (Input::frame_events()).
    void process();

    float drag_threshold = 10.0f;  // pixels

    // The raycast targets under a window point, topmost first.
    std::vector<SceneObject*> raycast_all(Vec2 window_point) const;
    SceneObject* raycast(Vec2 window_point) const;
    // Whether a press at `window_point` reaches `target` (hit on it or on something below it).
    HitReport probe(const SceneObject* target, Vec2 window_point) const;

    // The object under the pointer now pressed, or null.
    SceneObject* pressed_object() const { return data_ ? data_->press_target.get() : nullptr; }
    bool dragging() const { return data_ && data_->dragging; }

    Input& input() { return *input_; }
    Scene& scene() { return *scene_; }

private:
    void on_down(Vec2 p);
    void on_move(Vec2 p);
    void on_up(Vec2 p);

    Scene* scene_;
    Input* input_;
    FrameLoop* loop_;
    FrameLoop::HookId hook_ = 0;
    std::optional<PointerEventData> data_;
};

// The nearest object from `from` upwards with an enabled component implementing `Handler`.
template <class Handler>
SceneObject* find_handler_object(SceneObject* from) {
    for (SceneObject* o = from; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (c->active_and_enabled() && dynamic_cast<Handler*>(c.get()))
                return o;
        }
    }
    return nullptr;
}

// Calls `call` on every enabled component of `object` implementing `Handler`; true if any.
template <class Handler, class F>
bool send_to(SceneObject* object, F&& call) {
    if (!object)
        return false;
    std::vector<Ref<Component>> targets;
    for (const auto& c : object->components()) {
        if (c->active_and_enabled() && dynamic_cast<Handler*>(c.get())) {
            targets.push_back(c->ref());
        }
    }
    for (auto& r : targets) {
        if (Component* c = r.get(); c && c->active_and_enabled())
            call(*dynamic_cast<Handler*>(c));
    }
    return !targets.empty();
}

}  // namespace pelumo
