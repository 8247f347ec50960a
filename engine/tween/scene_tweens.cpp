// The tweens of layout rectangles and graphics offered by TweenManager.
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/value_node.h"
#include "engine/ui/graphic.h"

namespace pelumo {
namespace {

// A tween of one rectangle value; the functions only run while the object lives.
template <class T>
std::shared_ptr<detail::ValueTween> rect_node(SceneObject& object, T (*get)(RectTransform&),
                                              void (*set)(RectTransform&, T), T end) {
    RectTransform* r = &object.rect();
    return detail::value_node<T>([r, get] { return get(*r); }, [r, set](T v) { set(*r, v); }, end,
                                 object.life_token());
}

}  // namespace

Tween TweenManager::anchor_x(SceneObject& object, float end, double duration) {
    return value(rect_node<float>(
                     object, [](RectTransform& r) { return r.anchored_position().x; },
                     [](RectTransform& r, float x) {
                         r.set_anchored_position({x, r.anchored_position().y});
                     },
                     end),
                 duration);
}

Tween TweenManager::anchor_y(SceneObject& object, float end, double duration) {
    return value(rect_node<float>(
                     object, [](RectTransform& r) { return r.anchored_position().y; },
                     [](RectTransform& r, float y) {
                         r.set_anchored_position({r.anchored_position().x, y});
                     },
                     end),
                 duration);
}

Tween TweenManager::anchor_pos(SceneObject& object, Vec2 end, double duration) {
    return value(rect_node<Vec2>(
                     object, [](RectTransform& r) { return r.anchored_position(); },
                     [](RectTransform& r, Vec2 p) { r.set_anchored_position(p); }, end),
                 duration);
}

Tween TweenManager::local_x(SceneObject& object, float end, double duration) {
    return value(rect_node<float>(
                     object, [](RectTransform& r) { return r.local_position().x; },
                     [](RectTransform& r, float x) {
                         r.set_local_position({x, r.local_position().y});
                     },
                     end),
                 duration);
}

Tween TweenManager::local_y(SceneObject& object, float end, double duration) {
    return value(rect_node<float>(
                     object, [](RectTransform& r) { return r.local_position().y; },
                     [](RectTransform& r, float y) {
                         r.set_local_position({r.local_position().x, y});
                     },
                     end),
                 duration);
}

Tween TweenManager::local_pos(SceneObject& object, Vec2 end, double duration) {
    return value(rect_node<Vec2>(
                     object, [](RectTransform& r) { return r.local_position(); },
                     [](RectTransform& r, Vec2 p) { r.set_local_position(p); }, end),
                 duration);
}

Tween TweenManager::move(SceneObject& object, Vec2 world_end, double duration) {
    return value(rect_node<Vec2>(
                     object, [](RectTransform& r) { return r.world_position(); },
                     [](RectTransform& r, Vec2 p) { r.set_world_position(p); }, world_end),
                 duration);
}

Tween TweenManager::scale(SceneObject& object, Vec2 end, double duration) {
    return value(rect_node<Vec2>(
                     object, [](RectTransform& r) { return r.scale(); },
                     [](RectTransform& r, Vec2 s) { r.set_scale(s); }, end),
                 duration);
}

Tween TweenManager::rotation(SceneObject& object, float end_degrees, double duration) {
    return value(rect_node<float>(
                     object, [](RectTransform& r) { return r.rotation(); },
                     [](RectTransform& r, float d) { r.set_rotation(d); }, end_degrees),
                 duration);
}

Tween TweenManager::color(Graphic& graphic, Color end, double duration) {
    Graphic* g = &graphic;
    return value(
        detail::value_node<Color>([g] { return g->color(); }, [g](Color c) { g->set_color(c); },
                                  end, graphic.life_token()),
        duration);
}

Tween TweenManager::alpha(Graphic& graphic, float end, double duration) {
    Graphic* g = &graphic;
    return value(
        detail::value_node<float>([g] { return g->alpha(); },
                                  [g](float a) { g->set_alpha(std::clamp(a, 0.0f, 1.0f)); }, end,
                                  graphic.life_token()),
        duration);
}

}  // namespace pelumo
