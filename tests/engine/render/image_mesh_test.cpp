// The triangles of filled and sliced images: covered area, texture coordinates at the corners.
#include "engine/render/image_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelumo {
namespace {

float area(const LocalMesh& m) {
    float a = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec2 p = m.positions[static_cast<std::size_t>(m.indices[i])];
        const Vec2 q = m.positions[static_cast<std::size_t>(m.indices[i + 1])];
        const Vec2 r = m.positions[static_cast<std::size_t>(m.indices[i + 2])];
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

ImageShape filled(Image::FillMethod method, int origin, float amount, bool cw = true) {
    ImageShape s;
    s.rect = Rect{-100, -50, 200, 100};
    s.type = Image::Type::Filled;
    s.fill_method = method;
    s.fill_origin = origin;
    s.fill_amount = amount;
    s.fill_clockwise = cw;
    return s;
}

TEST(ImageMesh, FilledAreaFollowsTheAmount) {
    using M = Image::FillMethod;
    // Radial sweeps over a non-square rectangle cover the amount of the angle, not of the area,
    // except at the quarter points where the sweep meets corners or edge midpoints.
    struct Case {
        M method;
        int origin;
        float amount;
        bool cw;
        float expected;
    } cases[] = {
        {M::Horizontal, 0, 0.3f, true, 6000},  {M::Vertical, 1, 0.5f, true, 10000},
        {M::Radial360, 0, 0.5f, true, 10000},  {M::Radial360, 1, 0.25f, false, 5000},
        {M::Radial360, 3, 0.75f, true, 15000}, {M::Radial360, 2, 1.0f, true, 20000},
        {M::Radial180, 0, 0.5f, true, 10000},  {M::Radial180, 3, 1.0f, false, 20000},
        {M::Radial90, 2, 1.0f, true, 20000},   {M::Radial360, 0, 0.0f, true, 0},
    };
    for (const Case& c : cases) {
        const LocalMesh m = build_image_mesh(filled(c.method, c.origin, c.amount, c.cw));
        EXPECT_NEAR(area(m), c.expected, 1.0f)
            << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
        for (Vec2 p : m.positions) {
            EXPECT_GE(p.x, -100.01f);
            EXPECT_LE(p.x, 100.01f);
            EXPECT_GE(p.y, -50.01f);
            EXPECT_LE(p.y, 50.01f);
        }
    }
}

TEST(ImageMesh, SlicedKeepsBordersAndStretchesTheMiddle) {
    ImageShape s;
    s.rect = Rect{0, 0, 300, 100};
    s.type = Image::Type::Sliced;
    s.sprite_size = {30, 30};
    s.border_left = s.border_right = s.border_top = s.border_bottom = 10;
    const LocalMesh m = build_image_mesh(s);
    EXPECT_EQ(m.indices.size(), 9u * 6u);
    EXPECT_NEAR(area(m), 300 * 100, 0.5f);
    // The vertex at local (10, 90) is one border in from the top-left: uv (1/3, 1/3).
    bool found = false;
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        if (m.positions[i] == Vec2{10, 90}) {
            found = true;
            EXPECT_NEAR(m.uvs[i].x, 1.0f / 3, 1e-5f);
            EXPECT_NEAR(m.uvs[i].y, 1.0f / 3, 1e-5f);
        }
    EXPECT_TRUE(found);
    // Smaller than its borders: they shrink to fit, nothing inverts.
    s.rect = Rect{0, 0, 10, 10};
    EXPECT_NEAR(area(build_image_mesh(s)), 100, 0.5f);
}

}  // namespace
}  // namespace pelumo
