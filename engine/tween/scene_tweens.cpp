// The tweens of layout rectangles and graphics offered by TweenManager.
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/value_node.h"
#include "engine/ui/graphic.h"

namespace pelumo {
namespace {

using Vec2Get = Vec2 (*)(RectTransform&);
using Vec2Set = void (*)(RectTransform&, Vec2);

// These free functions give the accessors one plain signature, so vec2_node and axis_node can take
// a property as a pair of pointers. A getter and setter passed together must belong to the same
// property, or the tween would start from one value and write another.
Vec2 get_anchored(RectTransform& r) {
    return r.anchored_position();
}
void set_anchored(RectTransform& r, Vec2 v) {
    r.set_anchored_position(v);
}
Vec2 get_local(RectTransform& r) {
    return r.local_position();
}
void set_local(RectTransform& r, Vec2 v) {
    r.set_local_position(v);
}
Vec2 get_world(RectTransform& r) {
    return r.world_position();
}
void set_world(RectTransform& r, Vec2 v) {
    r.set_world_position(v);
}
Vec2 get_scale(RectTransform& r) {
    return r.scale();
}
void set_scale(RectTransform& r, Vec2 v) {
    r.set_scale(v);
}

// A tween of a whole position-like value; the functions only run while the object lives.
std::shared_ptr<detail::ValueTween> vec2_node(SceneObject& object, Vec2Get get, Vec2Set set,
                                              Vec2 end) {
    // The closures keep a raw pointer, which alone cannot tell when the object is destroyed; the
    // life token passed along is what lets the node skip reading and writing after that.
    RectTransform* r = &object.rect();
    return detail::value_node<Vec2>([r, get] { return get(*r); }, [r, set](Vec2 v) { set(*r, v); },
                                    end, object.life_token());
}

// A tween of one axis of it (0: x, 1: y), leaving the other as it is at each step.
std::shared_ptr<detail::ValueTween> axis_node(SceneObject& object, Vec2Get get, Vec2Set set,
                                              int axis, float end) {
    RectTransform* r = &object.rect();
    return detail::value_node<float>(
        [r, get, axis] {
            const Vec2 v = get(*r);
            return axis == 0 ? v.x : v.y;
        },
        [r, get, set, axis](float x) {
            // Reads the pair afresh at every step instead of keeping the one from the start, so an
            // x tween and a y tween can run on the same object: if the other has just moved y to
            // 40, this writes the new x with y = 40.
            Vec2 v = get(*r);
            (axis == 0 ? v.x : v.y) = x;
            set(*r, v);
        },
        end, object.life_token());
}

}  // namespace

Tween TweenManager::anchor_x(SceneObject& object, float end, double duration) {
    return value(axis_node(object, get_anchored, set_anchored, 0, end), duration);
}

Tween TweenManager::anchor_y(SceneObject& object, float end, double duration) {
    return value(axis_node(object, get_anchored, set_anchored, 1, end), duration);
}

Tween TweenManager::anchor_pos(SceneObject& object, Vec2 end, double duration) {
    return value(vec2_node(object, get_anchored, set_anchored, end), duration);
}

Tween TweenManager::local_x(SceneObject& object, float end, double duration) {
    return value(axis_node(object, get_local, set_local, 0, end), duration);
}

Tween TweenManager::local_y(SceneObject& object, float end, double duration) {
    return value(axis_node(object, get_local, set_local, 1, end), duration);
}

Tween TweenManager::local_pos(SceneObject& object, Vec2 end, double duration) {
    return value(vec2_node(object, get_local, set_local, end), duration);
}

Tween TweenManager::move(SceneObject& object, Vec2 world_end, double duration) {
    // Start and end are both in world space, and every step writes a world position, whatever the
    // parent's own placement is at that moment.
    return value(vec2_node(object, get_world, set_world, world_end), duration);
}

Tween TweenManager::scale(SceneObject& object, Vec2 end, double duration) {
    return value(vec2_node(object, get_scale, set_scale, end), duration);
}

Tween TweenManager::rotation(SceneObject& object, float end_degrees, double duration) {
    // The angle is a plain number and nothing here picks the shorter way round: from 350 to 10 it
    // turns back through 180.
    RectTransform* r = &object.rect();
    return value(detail::value_node<float>([r] { return r->rotation(); },
                                           [r](float d) { r->set_rotation(d); }, end_degrees,
                                           object.life_token()),
                 duration);
}

Tween TweenManager::color(Graphic& graphic, Color end, double duration) {
    Graphic* g = &graphic;
    return value(
        detail::value_node<Color>([g] { return g->color(); }, [g](Color c) { g->set_color(c); },
                                  end, graphic.life_token()),
        duration);
}

// Writes the same alpha that a colour tween writes as part of its colour, so with both running on
// one graphic the later one in the manager's order wins each frame. The clamp absorbs curves that
// overshoot, such as OutBack, which peaks near 1.1.
Tween TweenManager::alpha(Graphic& graphic, float end, double duration) {
    Graphic* g = &graphic;
    return value(
        detail::value_node<float>([g] { return g->alpha(); },
                                  [g](float a) { g->set_alpha(std::clamp(a, 0.0f, 1.0f)); }, end,
                                  graphic.life_token()),
        duration);
}

}  // namespace pelumo
