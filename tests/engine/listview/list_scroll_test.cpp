// Scrolling to an item: the item lands where asked (or as near as the content allows), at once
// or animated on the simulated clock, in vertical and horizontal lists.
#include "engine/listview/list_fixture.h"

namespace pelumo {
namespace {

using testing::ListFixture;
using ListScrolling = ListFixture;

struct ScrollCase {
    int index;
    float offset;
    float pivot;
    float item_point_from_view_start;  // where the item's point lands, in window pixels
};

// 100 items of 100 in a viewport 500 long: the scroll range is 0..9500.
constexpr ScrollCase kCases[] = {
    {50, 0.0f, 0.0f, 0.0f},     // item 50's start at the viewport's start
    {50, 0.5f, 0.5f, 250.0f},   // centred
    {50, 1.0f, 1.0f, 500.0f},   // its end at the viewport's end
    {3, 0.5f, 0.5f, 250.0f},    // the hall's current class at position 3
    {50, 0.5f, 0.0f, 250.0f},   // the navigation's pick: its start at the middle
    {0, 0.5f, 0.5f, 50.0f},     // cannot centre the first item: the list stays at its start
    {99, 0.0f, 0.0f, 400.0f},   // nor put the last at the top: the list stops at its end
    {250, 0.0f, 0.0f, 400.0f},  // beyond the end: the last item
};

void check_cases(ListFixture& f) {
    for (const ScrollCase& c : kCases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " offset " + std::to_string(c.offset) +
                     " pivot " + std::to_string(c.pivot));
        f.list->scroll_to(c.index, c.offset, c.pivot);
        f.loop.run_frame();  // the scroll area must leave it there
        const int shown = std::min(c.index, 99);
        ListItemHolder* h = f.list->holder_for(shown);
        ASSERT_NE(h, nullptr);
        const float point = f.item_start(*h) + c.pivot * f.item_length(*h);
        EXPECT_NEAR(point - f.view_start(), c.item_point_from_view_start, 0.05f);
        f.expect_consistent(100);
    }
}

TEST_F(ListScrolling, ScrollToPutsTheItemWhereAskedVertically) {
    make_list(false, 100, 100);
    loop.run_frame();
    check_cases(*this);
}

TEST_F(ListScrolling, ScrollToPutsTheItemWhereAskedHorizontally) {
    view = nullptr;
    make_list(true, 100, 100);
    view->rect().set_size_delta({500, 400});  // 500 along the scrolling axis here too
    loop.run_frame();
    EXPECT_TRUE(area->horizontal);
    EXPECT_FALSE(area->vertical);
    check_cases(*this);
}

TEST_F(ListScrolling, AnAnimatedScrollEndsExactlyOnTime) {
    make_list(false, 100, 100);
    loop.run_frame();
    const double t0 = loop.time().time;
    double done_at = -1;
    int done_calls = 0;
    list->smooth_scroll_to(30, 0.0f, 0.0f, 1.0, [&] {
        done_at = loop.time().time;
        ++done_calls;
    });
    EXPECT_TRUE(list->smooth_scrolling());
    float previous = list->scroll_offset();
    for (int i = 0; i < 49; ++i) {
        loop.run_frame();
        EXPECT_GE(list->scroll_offset(), previous);
        ASSERT_LE(item_objects(), 7u);
        previous = list->scroll_offset();
    }
    EXPECT_LT(list->scroll_offset(), 3000.0f);
    EXPECT_GT(list->scroll_offset(), 2500.0f) << "an out-curve: most of the way by half time";
    while (loop.time().time < t0 + 1.0 - 0.01) loop.run_frame();
    EXPECT_FLOAT_EQ(list->scroll_offset(), 3000.0f);
    EXPECT_DOUBLE_EQ(done_at, t0 + 1.0);
    for (int i = 0; i < 10; ++i) loop.run_frame();
    EXPECT_EQ(done_calls, 1);
    EXPECT_FLOAT_EQ(list->scroll_offset(), 3000.0f);
    expect_consistent(100);
}

TEST_F(ListScrolling, ADragOrAnotherScrollCancelsTheAnimation) {
    make_list(false, 100, 100);
    loop.run_frame();
    bool done = false;
    list->smooth_scroll_to(60, 0.0f, 0.0f, 2.0, [&] { done = true; });
    for (int i = 0; i < 10; ++i) loop.run_frame();
    Vec2 p = window({0, 0});
    input.pointer_down(p);
    loop.run_frame();
    for (int i = 0; i < 5; ++i) {
        p.y += 20;
        input.pointer_move(p);
        loop.run_frame();
    }
    input.pointer_up(p);
    for (int i = 0; i < 150; ++i) loop.run_frame();
    EXPECT_FALSE(list->smooth_scrolling());
    EXPECT_FALSE(done);
    EXPECT_LT(list->scroll_offset(), 6000.0f);

    list->smooth_scroll_to(60, 0.0f, 0.0f, 2.0, [&] { done = true; });
    loop.run_frame();
    list->scroll_to(10);
    for (int i = 0; i < 150; ++i) loop.run_frame();
    EXPECT_FALSE(done);
    EXPECT_FLOAT_EQ(list->scroll_offset(), 1000.0f);
}

}  // namespace
}  // namespace pelumo
