// The layout maths: rectangles and placement from anchors, pivots, offsets, rotation and scale,
// and mapping points between world and local space.
#include <gtest/gtest.h>

#include "engine/scene/scene.h"

namespace pelumo {
namespace {

// Each test builds a small tree of rectangles in a scene without a frame loop, sets layout values
// on them and compares what the getters derive with numbers worked out by hand. Setters mark a
// rectangle as out of date and the next read of a world value brings it up to date, so no frame
// has to run between a change and its check. The table covers one child in one parent; the tests
// after it cover chains, siblings, the screen root, re-parenting and a scale of zero. Vectors are
// compared part by part within 0.001, because rotation leaves small float errors.
void expect_near(Vec2 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// Inputs come first, in the order the test sets them, and the expected results follow. The table
// fills the fields by position, so a field moved or added here shifts every row.
struct LayoutCase {
    const char* name;
    // Anchors are fractions of the parent's rectangle, with (0, 0) at its bottom left. The size is
    // the span between the anchors plus size_delta, so a negative delta shrinks a stretched child:
    // 200 - 40 = 160.
    Vec2 anchor_min, anchor_max, pivot, pos, size_delta;
    float rot;
    Vec2 scale;
    // Expected, in the parent's local space (parent: 200 x 100 centred on the origin).
    Rect rect;            // the child's own local rectangle
    // Parent point picked by the anchors and pivot, plus pos. For anchors 0 to 1 with pivot (0, 1)
    // that point is the parent's top left, (-100, 50), and pos (10, -10) gives (-90, 40).
    Vec2 local_position;  // its pivot in the parent
    // Measured from the pivot, before scale and rotation are applied.
    Vec2 probe_local;     // a local point ...
    Vec2 probe_parent;    // ... and where it lands in the parent
};

// A probe is scaled, then turned counter-clockwise, then moved by the local position. In the
// quarter turn row (10, 5) turns into (-5, 10), and adding (10, 0) gives (5, 10). In the scaled
// row (10, 5) becomes (10 * 2, 5 * 0.5) = (20, 2.5).
const LayoutCase kCases[] = {
    {"centred",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {10, 5},
     {50, 20},
     0,
     {1, 1},
     {-25, -10, 50, 20},
     {10, 5},
     {25, 10},
     {35, 15}},
    {"bottom-left anchor and pivot",
     {0, 0},
     {0, 0},
     {0, 0},
     {5, 5},
     {10, 10},
     0,
     {1, 1},
     {0, 0, 10, 10},
     {-95, -45},
     {10, 10},
     {-85, -35}},
    {"top-right anchor, pivot top-right",
     {1, 1},
     {1, 1},
     {1, 1},
     {-5, -5},
     {20, 10},
     0,
     {1, 1},
     {-20, -10, 20, 10},
     {95, 45},
     {-20, -10},
     {75, 35}},
    {"stretch both ways",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {0, 0},
     0,
     {1, 1},
     {-100, -50, 200, 100},
     {0, 0},
     {100, 50},
     {100, 50}},
    {"stretch with size delta and pivot",
     {0, 0},
     {1, 1},
     {0, 1},
     {10, -10},
     {-40, -20},
     0,
     {1, 1},
     {0, -80, 160, 80},
     {-90, 40},
     {160, 0},
     {70, 40}},
    {"horizontal stretch",
     {0, 0.5f},
     {1, 0.5f},
     {0.5f, 0.5f},
     {0, 20},
     {-20, 30},
     0,
     {1, 1},
     {-90, -15, 180, 30},
     {0, 20},
     {-90, -15},
     {-90, 5}},
    {"rotated a quarter turn",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {10, 0},
     {20, 10},
     90,
     {1, 1},
     {-10, -5, 20, 10},
     {10, 0},
     {10, 5},
     {5, 10}},
    {"rotated half a turn",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {20, 10},
     180,
     {1, 1},
     {-10, -5, 20, 10},
     {0, 0},
     {10, 5},
     {-10, -5}},
    {"scaled",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {20, 10},
     0,
     {2, 0.5f},
     {-10, -5, 20, 10},
     {0, 0},
     {10, 5},
     {20, 2.5f}},
    {"pivot off centre, rotated",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {0, 0},
     {20, 10},
     90,
     {1, 1},
     {0, 0, 20, 10},
     {0, 0},
     {20, 0},
     {0, 20}},
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, RectPlacementAndPointMapping) {
    const LayoutCase& c = GetParam();
    Scene scene(nullptr);
    SceneObject* parent = scene.create_object("Parent");
    // The parent keeps its default anchors, pivot and position, which is what centres its 200 x
    // 100 on the origin as the table expects.
    parent->rect().set_size_delta({200, 100});
    SceneObject* child = scene.create_object("Child", parent);
    RectTransform& r = child->rect();
    r.set_anchors(c.anchor_min, c.anchor_max);
    r.set_pivot(c.pivot);
    r.set_anchored_position(c.pos);
    r.set_size_delta(c.size_delta);
    r.set_rotation(c.rot);
    r.set_scale(c.scale);

    const Rect rect = r.rect();
    EXPECT_NEAR(rect.x, c.rect.x, 1e-3f);
    EXPECT_NEAR(rect.y, c.rect.y, 1e-3f);
    EXPECT_NEAR(rect.width, c.rect.width, 1e-3f);
    EXPECT_NEAR(rect.height, c.rect.height, 1e-3f);
    expect_near(r.local_position(), c.local_position, "local position");
    // The parent sits at the world origin without rotation, so world = parent space.
    expect_near(r.local_to_world(c.probe_local), c.probe_parent, "local to world");
    // The result is an optional, so it is asserted before the dereference below; a failed inverse
    // then ends this case alone.
    const auto back = r.world_to_local(c.probe_parent);
    ASSERT_TRUE(back.has_value());
    expect_near(*back, c.probe_local, "world to local");
    // Offsets describe the same rectangle as anchored position and size delta.
    const Vec2 omin = r.offset_min(), omax = r.offset_max();
    // This sibling gets the anchors, the pivot and the two offsets but no position or size, so
    // both must come out of the offsets. Setting the second offset must not disturb the first.
    RectTransform& again = scene.create_object("Again", parent)->rect();
    again.set_anchors(c.anchor_min, c.anchor_max);
    again.set_pivot(c.pivot);
    again.set_offset_min(omin);
    again.set_offset_max(omax);
    expect_near(again.size_delta(), r.size_delta(), "size delta from offsets");
    expect_near(again.anchored_position(), r.anchored_position(), "position from offsets");
}

// Test names may hold only letters, digits and underscores and must be unique, so "bottom-left
// anchor and pivot" becomes "bottom_left_anchor_and_pivot". Two case names that differ only in
// punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n) {
        // The cast matters because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return n;
});

// Mid fills the parent and the leaf is pinned to mid's top right corner, so a change at the top
// has to pass through two levels. The leaf's centre is half the parent's size: (100, 50) for 200 x
// 100, then (200, 150) for 400 x 300.
TEST(Layout, ChildFollowsWhenTheParentResizesOrMoves) {
    Scene scene(nullptr);
    SceneObject* parent = scene.create_object("Parent");
    parent->rect().set_size_delta({200, 100});
    SceneObject* mid = scene.create_object("Mid", parent);
    mid->rect().set_anchors({0, 0}, {1, 1});
    mid->rect().set_size_delta({0, 0});
    SceneObject* leaf = scene.create_object("Leaf", mid);
    leaf->rect().set_anchors({1, 1}, {1, 1});
    leaf->rect().set_size_delta({10, 10});
    expect_near(leaf->rect().world_center(), {100, 50}, "before");
    // Taken after a read, when the leaf is up to date; the later comparison then shows that the
    // resize caused a new computation.
    const auto v = leaf->rect().version();

    parent->rect().set_size_delta({400, 300});
    expect_near(leaf->rect().world_center(), {200, 150}, "after resize");
    EXPECT_GT(leaf->rect().version(), v);
    parent->rect().set_anchored_position({5, 5});
    parent->rect().set_rotation(90);
    // A quarter turn takes (200, 150) to (-150, 200), and the parent's own position adds (5, 5).
    expect_near(leaf->rect().world_center(), {5 - 150, 5 + 200}, "after move and rotation");
}

// The first reads of both matrices clear the dirty state. Without them the versions noted next
// would not be settled values.
TEST(Layout, NothingIsRecomputedWhenNothingChanged) {
    Scene scene(nullptr);
    SceneObject* a = scene.create_object("A");
    SceneObject* b = scene.create_object("B", a);
    SceneObject* c = scene.create_object("C", a);
    (void)b->rect().world_matrix();
    (void)c->rect().world_matrix();
    const auto vb = b->rect().version(), vc = c->rect().version();
    (void)b->rect().world_matrix();
    EXPECT_EQ(b->rect().version(), vb);
    b->rect().set_anchored_position({1, 1});  // a sibling's change leaves the other alone
    EXPECT_TRUE(b->rect().dirty());
    EXPECT_FALSE(c->rect().dirty());
    EXPECT_EQ(c->rect().version(), vc);
}

// A screen root takes its size from the window and turns design units, y up, into window pixels, y
// down. The corner's 100 x 50 rectangle therefore has its centre at (50, 25).
TEST(Layout, CanvasCoversTheWindowInDesignUnits) {
    Scene scene(nullptr);
    SceneObject* canvas = scene.create_object("Canvas");
    canvas->rect().set_screen_root(true);
    SceneObject* corner = scene.create_object("Corner", canvas);
    corner->rect().set_anchors({0, 1}, {0, 1});  // top-left
    corner->rect().set_pivot({0, 1});
    corner->rect().set_size_delta({100, 50});

    expect_near(canvas->rect().size(), {1920, 1080}, "design size");
    // Index 1 of the corners is the top left one.
    expect_near(corner->rect().world_corners()[1], {0, 0}, "top-left on the window origin");
    expect_near(corner->rect().world_center(), {50, 25}, "centre in pixels, y down");

    scene.set_screen_size(960, 540);  // half the pixels: scale 0.5
    expect_near(canvas->rect().size(), {1920, 1080}, "same design size");
    expect_near(corner->rect().world_center(), {25, 12.5f}, "half size on screen");

    // The height still fits at scale 1, so the width grows to 2400. Scaling by width instead would
    // give 1.25 and leave only 864 units of height.
    scene.set_screen_size(2400, 1080);  // wider: the canvas grows sideways
    expect_near(canvas->rect().size(), {2400, 1080}, "wider canvas");
    const auto local = corner->rect().world_to_local({10, 10});
    ASSERT_TRUE(local);
    expect_near(*local, {10, -10}, "window point in local space (pivot at the corner)");
}

// Keeping the world placement means the new local values must undo the parent's: rotation 0 - 90 =
// -90 and scale 1 / 2 = 0.5. The corners are noted before the move so that all four can be
// compared.
TEST(Layout, SetParentKeepsOrResetsWorldPlacement) {
    Scene scene(nullptr);
    SceneObject* a = scene.create_object("A");
    a->rect().set_anchored_position({100, 0});
    a->rect().set_rotation(90);
    a->rect().set_scale({2, 2});
    SceneObject* b = scene.create_object("B");
    b->rect().set_anchored_position({10, 20});
    b->rect().set_size_delta({30, 40});
    const auto before = b->rect().world_corners();

    b->set_parent(a, true);
    const auto after = b->rect().world_corners();
    for (int i = 0; i < 4; ++i) expect_near(after[i], before[i], "corner kept");
    EXPECT_NEAR(b->rect().rotation(), -90, 1e-3f);
    expect_near(b->rect().scale(), {0.5f, 0.5f}, "scale undone");

    b->set_parent(nullptr, false);  // local values kept: the placement changes
    expect_near(b->rect().world_position(), b->rect().local_position(), "a root again");

    b->set_parent(a, false);
    // The rotation and scale left over from the first move are still set at this point, so the
    // reset has real values to clear.
    b->rect().reset_fill();
    expect_near(b->rect().local_position(), {0, 0}, "reset position");
    EXPECT_EQ(b->rect().rotation(), 0);
    expect_near(b->rect().scale(), {1, 1}, "reset scale");
    expect_near(b->rect().offset_min(), {0, 0}, "reset offsets");
    expect_near(b->rect().offset_max(), {0, 0}, "reset offsets");
}

// With x scaled to zero, many local points land on the same world point, so there is no inverse.
// The lookup gives an empty result and the hit test says no, even at the object's own position.
TEST(Layout, ZeroScaleHasNoLocalPoint) {
    Scene scene(nullptr);
    SceneObject* a = scene.create_object("A");
    a->rect().set_scale({0, 1});
    EXPECT_FALSE(a->rect().world_to_local({1, 1}).has_value());
    EXPECT_FALSE(a->rect().contains_world_point({0, 0}));
}

}  // namespace
}  // namespace pelumo
