// The direction a slider or a scroll bar grows in, and the pointer's place along it.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/geometry.h"

namespace pelumo {

class RectTransform;

enum class SlideDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
inline constexpr std::string_view kSlideDirections[] = {"LeftToRight", "RightToLeft", "BottomToTop",
                                                        "TopToBottom"};

inline int slide_axis(SlideDirection d) {
    return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft ? 0 : 1;
}
inline bool slide_reversed(SlideDirection d) {
    return d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom;
}

// Where the window point lies along `area` in direction `d`: 0 at the start, 1 at the end
// (not clamped); nullopt when the area has no size or cannot be inverted.
std::optional<float> slide_position(const RectTransform& area, Vec2 window_point, SlideDirection d);

// Sets anchors on the axis of `d` to the span [from, to] of the parent (normalised).
void set_slide_anchors(RectTransform& rect, SlideDirection d, float from, float to);

}  // namespace pelumo
