// Builds the value tween of one typed property from a getter and a setter (float, Vec2, Color),
// interpolating with std::lerp so the end value is reached exactly. Internal to the tween module.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/tween/tween_node.h"

namespace pelumo::detail {

inline float lerp_value(float a, float b, float t) {
    return std::lerp(a, b, t);
}
inline Vec2 lerp_value(Vec2 a, Vec2 b, float t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
}
// Colours stay in range even on curves that overshoot.
inline Color lerp_value(Color a, Color b, float t) {
    auto c = [t](float x, float y) { return std::clamp(std::lerp(x, y, t), 0.0f, 1.0f); };
    return {c(a.r, b.r), c(a.g, b.g), c(a.b, b.b), c(a.a, b.a)};
}

// The start value is read from `get` when the tween starts; `target` (may be null) is the life
// of the object both functions reach into.
template <class T>
std::shared_ptr<ValueTween> value_node(std::function<T()> get, std::function<void(T)> set, T end,
                                       std::shared_ptr<const LifeToken> target = nullptr) {
    struct Range {
        T from{};
        T to{};
    };
    auto range = std::make_shared<Range>();
    range->to = end;
    auto node = std::make_shared<ValueTween>();
    node->target = std::move(target);
    node->read_start = [range, get = std::move(get)] {
        if (get)
            range->from = get();
    };
    node->apply = [range, set = std::move(set)](float t) {
        if (set)
            set(lerp_value(range->from, range->to, t));
    };
    return node;
}

}  // namespace pelumo::detail
