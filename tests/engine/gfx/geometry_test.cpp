/*
 * Checks that hex colours parse and print as inverses, with a missing alpha read as ff, and that
 * 2D affine transforms compose, rotate and invert.
 */
#include <gtest/gtest.h>

#include "engine/core/geometry.h"

namespace pelumo {
namespace {

TEST(Color, HexRoundTripAndRejects) {
    EXPECT_EQ(Color::from_hex("#ed1c24")->to_hex(), "#ed1c24ff");
    EXPECT_EQ(Color::from_hex("ED1C2480")->to_hex(), "#ed1c2480");
    for (const char* bad : {"", "#", "#12345", "#1234567", "#gg0000", "red"}) {
        EXPECT_FALSE(Color::from_hex(bad).has_value()) << bad;
    }
}

TEST(Affine2D, ComposeAndInvert) {
    const Affine2D m = Affine2D::trs({10, 20}, 30, {2, 3});
    const Vec2 p{5, -7};
    const Vec2 q = m.apply(p);
    const Vec2 back = m.inverse()->apply(q);
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
    const Vec2 r = Affine2D::rotation(90).apply({1, 0});
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    EXPECT_FALSE(Affine2D::scale({0, 1}).inverse().has_value());
    // The right factor applies first: (1, 1) scales to (3, 3), then moves to (4, 5). The other
    // order would give (6, 9).
    const Affine2D both = Affine2D::translation({1, 2}) * Affine2D::scale({3, 3});
    EXPECT_EQ(both.apply({1, 1}), (Vec2{4, 5}));
}

}  // namespace
}  // namespace pelumo
