// Auto-scroll on the simulated clock: one second at the top, then a steady pace that reaches the
// bottom when the narration ends; a pace above the full height per second is capped; no start
// without a length; a text that fits never moves.
#include "engine/media/media_components.h"
#include "engine/media/scroll_rect_auto_scroll.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

// Each test builds a text of a given height in a viewport 400 high, starts the auto-scroll and
// steps the simulated clock, reading progress as a normalised position that falls from 1 at the
// top to 0 at the bottom. make() has to come first, as it sets the pointers the other helpers use,
// and it leaves the position at 0.3 so that a start which resets to the top can be told from one
// that does nothing.
struct AutoScroll : testing::UiFixture {
    ScrollArea* area = nullptr;
    ScrollRectAutoScroll* auto_scroll = nullptr;
    SceneObject* content = nullptr;

    void make(float content_height) {
        SceneObject* view = box("ScrollTxt", nullptr, {0, 0}, {400, 400});
        view->add_component<Mask>();
        content = scene.create_object("Content", view);
        // Anchors and pivot sit at the top edge, so a taller content grows downwards from the
        // viewport's top.
        content->rect().set_anchors({0, 1}, {1, 1});
        content->rect().set_pivot({0.5f, 1});
        content->rect().set_size_delta({0, content_height});
        area = view->add_component<ScrollArea>();
        area->set_content(content);
        auto_scroll = view->add_component<ScrollRectAutoScroll>();
        EXPECT_FLOAT_EQ(position(), content_height > 400 ? 1.0f : 0.0f) << "at the top at first";
        area->set_vertical_normalized_position(0.3f);  // somewhere, to see the reset
    }
    float position() const { return area->vertical_normalized_position(); }
    void run_for(double seconds) {
        // A frame is 0.02 s. Adding 0.5 rounds to the nearest count, since the cast alone would
        // drop a frame when the division comes out just below a whole number.
        const int n = static_cast<int>(seconds / 0.02 + 0.5);
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
};

TEST_F(AutoScroll, WaitsOneSecondThenReachesTheBottomWhenTheNarrationEnds) {
    make(1200);
    EXPECT_FLOAT_EQ(position(), 0.3f);
    auto_scroll->StartAutoScroll(10);
    EXPECT_TRUE(auto_scroll->bAuto);
    EXPECT_FLOAT_EQ(position(), 1.0f) << "starts from the top";
    run_for(1.0);
    EXPECT_NEAR(position(), 1.0f, 1e-4f) << "still at the top after one second";
    // The pace is 1 / 10 of the range per second and the waiting second does not count: 1 - 5 *
    // 0.1 = 0.5.
    run_for(5.0);
    EXPECT_NEAR(position(), 0.5f, 0.01f) << "half way after half the narration";
    // Now 10.9 s in, 9.9 of them scrolling, which leaves about 0.01 to go.
    run_for(4.9);
    EXPECT_GT(position(), 0.0f);
    EXPECT_LT(position(), 0.02f);
    run_for(0.2);
    EXPECT_FLOAT_EQ(position(), 0.0f);
    run_for(2.0);
    EXPECT_FLOAT_EQ(position(), 0.0f) << "stays at the bottom";
    // bAuto stays set at the bottom, so it does not tell whether the text is still moving.
    EXPECT_TRUE(auto_scroll->bAuto);
}

TEST_F(AutoScroll, ShortNarrationScrollsAtMostTheWholeHeightPerSecond) {
    make(1200);
    auto_scroll->StartAutoScroll(0.5f);
    // 1 / 0.5 would be 2 heights per second; the cap holds it at 1, so the text needs a full
    // second after the wait, longer than the narration.
    EXPECT_FLOAT_EQ(auto_scroll->_step, 1.0f);
    run_for(1.0);
    run_for(0.5);
    EXPECT_NEAR(position(), 0.5f, 0.03f);
    run_for(0.6);
    EXPECT_FLOAT_EQ(position(), 0.0f);
}

TEST_F(AutoScroll, NoLengthStartsNothing) {
    make(1200);
    for (float len : {0.0f, -3.0f}) {
        auto_scroll->StartAutoScroll(len);
        EXPECT_FALSE(auto_scroll->bAuto);
        // Two seconds outlast the initial wait, so a delayed start would show. The position stays
        // at 0.3: a refused start does not jump to the top either.
        run_for(2.0);
        EXPECT_FLOAT_EQ(position(), 0.3f);
    }
}

TEST_F(AutoScroll, TextThatFitsNeverMoves) {
    make(400);
    // The normalised position reads 0 for a text that fits, so the content's own position is
    // compared to see any movement.
    const float y = content->rect().anchored_position().y;
    EXPECT_FLOAT_EQ(position(), 0.0f) << "a text that fits is at the bottom already";
    auto_scroll->StartAutoScroll(3);
    run_for(5.0);
    EXPECT_FLOAT_EQ(content->rect().anchored_position().y, y);
}

TEST_F(AutoScroll, ComesFromATemplate) {
    register_media_components();
    SceneObject* view = box("T", nullptr, {0, 0}, {10, 10});
    view->add_component<ScrollArea>();
    // Created by its type name, which is why the media components are registered first. It finds
    // the scroll area on its own object.
    Component* c = view->add_component("ScrollRectAutoScroll");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<ScrollRectAutoScroll*>(c)->scroll_area(),
              view->get_component<ScrollArea>());
}

}  // namespace
}  // namespace pelumo
