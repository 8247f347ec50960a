/*
 * Turns linear progress into eased progress by closed formulas, and translates curves to and from
 * their names. ease() settles both ends itself and passes just the values between 0 and 1 to
 * curve_value(), so the formulas need not be exact at the ends. The bounce curves share
 * out_bounce(), mirrored or halved. Name lookups index one table by the enum's numeric value.
 * Nothing here keeps state between calls.
 */
#include "engine/tween/easing.h"

#include <array>
#include <cmath>
#include <numbers>

namespace pelumo {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;             // overshoot of the back curves
constexpr float kBackInOut = kBack * 1.525f;  // the same overshoot over half the time

// Indexed by the numeric value of Ease, so a new curve must take the same position in both lists;
// otherwise names would shift against curves.
constexpr std::array<std::string_view, 19> kNames = {
    "Linear",       "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",     "InOutCubic", "InSine",    "OutSine",     "InOutSine",
    "InBack",       "OutBack",    "InOutBack", "InElastic",   "OutElastic",
    "InOutElastic", "InBounce",   "OutBounce", "InOutBounce",
};

// Four parabolas, each meeting the next at 1: as n = d * d, the first reaches 7.5625 / 7.5625 = 1
// at t = 1/d, and the second falls from there to 0.75 at 1.5/d before rising again.
float out_bounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d)
        return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float curve_value(Ease curve, float t) {
    switch (curve) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1.0f) / 2.0f;
        case Ease::InBack:
            return (kBack + 1.0f) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            const float u = 2.0f * t;
            if (t < 0.5f)
                return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
            const float v = u - 2.0f;
            return (v * v * ((kBackInOut + 1.0f) * v + kBackInOut) + 2.0f) / 2.0f;
        }
        // At t = 0 this formula would give about -0.0005, so the exact 0 comes from ease().
        case Ease::InElastic:
            return -std::pow(2.0f, 10.0f * t - 10.0f) *
                   std::sin((10.0f * t - 10.75f) * (2.0f * kPi / 3.0f));
        case Ease::OutElastic:
            return std::pow(2.0f, -10.0f * t) *
                       std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) +
                   1.0f;
        case Ease::InOutElastic: {
            const float s = std::sin((20.0f * t - 11.125f) * (2.0f * kPi / 4.5f));
            if (t < 0.5f)
                return -(std::pow(2.0f, 20.0f * t - 10.0f) * s) / 2.0f;
            return std::pow(2.0f, -20.0f * t + 10.0f) * s / 2.0f + 1.0f;
        }
        case Ease::InBounce:
            return 1.0f - out_bounce(1.0f - t);
        case Ease::OutBounce:
            return out_bounce(t);
        case Ease::InOutBounce:
            // Each half runs a full bounce at double speed and half height; at t = 0.5 both
            // formulas give 0.5.
            return t < 0.5f ? (1.0f - out_bounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + out_bounce(2.0f * t - 1.0f)) / 2.0f;
    }
    return t;
}

}  // namespace

float ease(Ease curve, float t) {
    if (!(t > 0.0f))  // also NaN
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    return curve_value(curve, t);
}

std::optional<Ease> ease_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<Ease>(i);
    }
    return std::nullopt;
}

std::string_view ease_name(Ease curve) {
    const auto i = static_cast<std::size_t>(curve);
    // A value outside the table, a negative one included since it casts to a huge index, gives an
    // empty view.
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

}  // namespace pelumo
