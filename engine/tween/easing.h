// Easing curves for tweens: each maps the linear progress 0..1 of one loop to the eased progress.
// Every curve gives exactly 0 at 0 and exactly 1 at 1, so a tween always starts at its start value
// and ends at its end value; back and elastic curves leave 0..1 on the way.
#pragma once

#include <optional>
#include <string_view>

namespace pelumo {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased progress at `t` (clamped to 0..1).
float ease(Ease curve, float t);

// "Linear", "InQuad", ... "InOutBounce"; nullopt for an unknown name.
std::optional<Ease> ease_from_name(std::string_view name);
std::string_view ease_name(Ease curve);

}  // namespace pelumo
