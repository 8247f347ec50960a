// Scroll area on the simulated clock: normalised position, dragging, inertia after the release,
// the elastic edge springing back and the clamped edge holding, scroll bars following.
#include <cmath>

#include "engine/ui/mask.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

using testing::UiFixture;

// A view 400 high over content 1200 high, which leaves 800 units of travel for the tests below.
struct Scrolling : UiFixture {
    ScrollArea* area = nullptr;
    SceneObject* content = nullptr;
    void SetUp() override {
        // The base has to run first, because it creates the canvas that box uses as the parent.
        UiFixture::SetUp();
        SceneObject* view = box("Scroll", nullptr, {0, 0}, {400, 400});
        view->add_component<Mask>();
        content = scene.create_object("Content", view);
        // Anchors and pivot both sit on the top edge, so the anchored y is 0 at the top and grows
        // to 800 as the content moves up to its end.
        content->rect().set_anchors({0, 1}, {1, 1});
        content->rect().set_pivot({0.5f, 1});
        content->rect().set_size_delta({0, 1200});
        area = view->add_component<ScrollArea>();
        area->set_content(content);
    }
    float y() const { return content->rect().anchored_position().y; }
    // Drags from the centre by `dy` design units upwards in `steps` frames, then releases.
    void drag(float dy, int steps) {
        Vec2 p = window({0, 0});
        input.pointer_down(p);
        // The press gets a frame of its own, so the drag starts from a known point before the
        // first move.
        loop.run_frame();
        for (int i = 0; i < steps; ++i) {
            p.y -= dy / static_cast<float>(steps);  // window y grows downwards
            input.pointer_move(p);
            loop.run_frame();
        }
        input.pointer_up(p);
        // The release frame already applies inertia, so the position read after a drag can lie
        // beyond the dragged distance.
        loop.run_frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
};

TEST_F(Scrolling, NormalisedPositionRunsFromTopToBottom) {
    EXPECT_FLOAT_EQ(area->vertical_normalized_position(), 1.0f);
    // The position runs against y: y = (1 - position) x 800, so 0 gives 800 and 0.5 gives 400.
    area->set_vertical_normalized_position(0.0f);
    EXPECT_FLOAT_EQ(y(), 800.0f);
    area->set_vertical_normalized_position(0.5f);
    EXPECT_FLOAT_EQ(y(), 400.0f);
    EXPECT_FLOAT_EQ(area->vertical_normalized_position(), 0.5f);
    EXPECT_FLOAT_EQ(content->rect().anchored_position().x, 0.0f) << "horizontal is off";
}

TEST_F(Scrolling, DragMovesTheContentThenInertiaCarriesItOnAndDies) {
    std::vector<float> heard;
    area->on_value_changed.add_listener([&](Vec2 n) { heard.push_back(n.y); });
    drag(100, 5);
    const float at_release = y();
    // Under the finger, plus the first frame of inertia after the release.
    EXPECT_GE(at_release, 100.0f);
    // The drag moves 20 units a frame, so a single frame of inertia at that speed or less stays
    // below 120.
    EXPECT_LT(at_release, 120.0f);
    EXPECT_GT(area->velocity().y, 100.0f);
    frames(10);
    EXPECT_GT(y(), at_release + 20.0f) << "keeps moving after the release";
    // The velocity must reach exactly zero, not just become small, for the position to compare
    // equal five frames later. Resting short of 800 shows that it died out by itself and did not
    // hit the bottom.
    frames(400);
    EXPECT_EQ(area->velocity().y, 0.0f);
    const float rest = y();
    frames(5);
    EXPECT_EQ(y(), rest) << "comes to rest";
    EXPECT_LT(rest, 800.0f);
    EXPECT_FALSE(heard.empty());
    EXPECT_LT(heard.back(), 1.0f);
}

TEST_F(Scrolling, WithoutInertiaItStopsAtTheRelease) {
    // The same drag as in the inertia test, but the position read right after the release has to
    // hold exactly.
    area->inertia = false;
    drag(100, 5);
    const float at_release = y();
    frames(20);
    EXPECT_EQ(y(), at_release);
}

TEST_F(Scrolling, TheElasticEdgeGivesAndSpringsBack) {
    drag(-200, 10);  // pull down past the top
    const float pulled = y();
    EXPECT_LT(pulled, -20.0f);
    EXPECT_GT(pulled, -190.0f) << "the edge gives less than the pointer moved";
    // The spring approaches the edge gradually, hence the tolerance of half a unit after 60
    // frames.
    frames(60);
    EXPECT_NEAR(y(), 0.0f, 0.5f);
}

TEST_F(Scrolling, TheClampedEdgeHolds) {
    area->movement = ScrollArea::Movement::Clamped;
    drag(-200, 10);
    EXPECT_NEAR(y(), 0.0f, 1e-3f);
    // The drag is longer than the 800 units of travel and takes the pointer out of the window, as
    // 540 - 2000 is negative. The frames after it show that leftover speed does not carry the
    // content past the edge.
    drag(2000, 10);
    frames(100);
    EXPECT_NEAR(y(), 800.0f, 1e-3f);
}

TEST_F(Scrolling, AScrollBarFollowsAndDrives) {
    // The bar covers x from 240 to 260, clear of the view, which ends at 200.
    SceneObject* bar_obj = box("Bar", nullptr, {250, 0}, {20, 400});
    SceneObject* handle = scene.create_object("Handle", bar_obj);
    auto* bar = bar_obj->add_component<ScrollBar>();
    // With this direction value 1 is at the top, in line with the area's normalised position, so
    // the two can be passed on unchanged.
    bar->set_direction(SlideDirection::BottomToTop);
    bar->set_handle(handle);
    area->set_vertical_bar(bar);
    // The frame lets the area give the bar its size, the visible share of the content: 400 of
    // 1200.
    loop.run_frame();
    EXPECT_NEAR(bar->size(), 400.0f / 1200.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    // From here both directions work without a frame: the bar moves the content to (1 - 0.25) x
    // 800 = 600, then the area moves the bar.
    bar->set_value(0.25f);
    EXPECT_FLOAT_EQ(y(), 600.0f);
    area->set_vertical_normalized_position(0.5f);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

}  // namespace
}  // namespace pelumo
