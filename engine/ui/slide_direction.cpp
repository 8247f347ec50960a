/*
 * Converts between places on screen and fractions along a bar: a window point becomes a fraction
 * of an area, and a span of fractions becomes a rectangle's anchors. Both count from the start of
 * the direction.
 */
#include "engine/ui/slide_direction.h"

#include "engine/scene/rect_transform.h"

namespace pelumo {

std::optional<float> slide_position(const RectTransform& area, Vec2 window_point,
                                    SlideDirection d) {
    const auto local = area.world_to_local(window_point);
    if (!local)
        return std::nullopt;
    const Rect r = area.rect();
    const int axis = slide_axis(d);
    const float extent = axis == 0 ? r.width : r.height;
    if (extent <= 0.0f)
        return std::nullopt;
    float t = axis == 0 ? (local->x - r.x) / extent : (local->y - r.y) / extent;
    if (slide_reversed(d))
        t = 1.0f - t;
    return t;
}

void set_slide_anchors(RectTransform& rect, SlideDirection d, float from, float to) {
    // Mirroring also swaps the ends, so from stays the smaller: 0 to 0.3 in RightToLeft becomes
    // 0.7 to 1.
    if (slide_reversed(d)) {
        const float f = 1.0f - to;
        to = 1.0f - from;
        from = f;
    }
    Vec2 amin = rect.anchor_min(), amax = rect.anchor_max();
    if (slide_axis(d) == 0) {
        amin.x = from;
        amax.x = to;
    } else {
        amin.y = from;
        amax.y = to;
    }
    rect.set_anchors(amin, amax);
}

}  // namespace pelumo
