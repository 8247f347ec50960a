// Every curve at its ends and its middle, against values worked out from the curves' formulas.
#include <gtest/gtest.h>

#include "engine/tween/easing.h"

namespace pelumo {
namespace {

// A table checks each listed curve at 0, 0.5 and 1, outside that range, and through its name and
// back; a second test ties the In curves to their Out partners by symmetry, which covers points
// between those three.
struct Case {
    Ease curve;
    float middle;  // value at 0.5
};

TEST(Easing, EndsAreExactAndMiddlesMatchTheCurves) {
    // InBack, for one, is t² (2.70158 t - 1.70158): at 0.5 that is 0.25 × -0.35079 = -0.0876975,
    // below the start on purpose.
    const Case cases[] = {
        {Ease::Linear, 0.5f},       {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},   {Ease::InSine, 0.29289322f},   {Ease::OutSine, 0.70710678f},
        {Ease::InOutSine, 0.5f},    {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
        {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
        {Ease::InOutBounce, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ease_name(c.curve)));
        // Compared exactly, not within a tolerance, because tweens must land on their end values.
        EXPECT_EQ(ease(c.curve, 0.0f), 0.0f);
        EXPECT_EQ(ease(c.curve, 1.0f), 1.0f);
        EXPECT_NEAR(ease(c.curve, 0.5f), c.middle, 1e-5f);
        EXPECT_EQ(ease(c.curve, -0.5f), 0.0f) << "clamped below";
        EXPECT_EQ(ease(c.curve, 2.0f), 1.0f) << "clamped above";
        EXPECT_EQ(ease_from_name(ease_name(c.curve)), c.curve);
    }
    // An unknown name gives an empty result, not a default curve.
    EXPECT_FALSE(ease_from_name("OutQuart"));
}

// For example, InQuad at 0.3 is 0.09, and OutQuad at 0.7 is 0.91, which leaves 0.09.
TEST(Easing, InAndOutMirrorEachOther) {
    const Ease pairs[][2] = {
        {Ease::InQuad, Ease::OutQuad},       {Ease::InCubic, Ease::OutCubic},
        {Ease::InSine, Ease::OutSine},       {Ease::InBack, Ease::OutBack},
        {Ease::InElastic, Ease::OutElastic}, {Ease::InBounce, Ease::OutBounce}};
    for (const auto& p : pairs) {
        for (float t : {0.1f, 0.3f, 0.7f, 0.9f}) {
            EXPECT_NEAR(ease(p[0], t), 1.0f - ease(p[1], 1.0f - t), 1e-5f)
                << ease_name(p[0]) << " at " << t;
        }
    }
}

}  // namespace
}  // namespace pelumo
