// Item placement along the scrolling axis: which items overlap a stretch, and scroll targets.
#include <gtest/gtest.h>

#include "engine/listview/list_layout.h"

namespace pelumo {
namespace {

TEST(ListLayout, VisibleItemsAsATable) {
    ListLayout l;
    l.set_fixed(10, 100, 10, 20, 30);  // item i from 20 + 110 i to 120 + 110 i
    EXPECT_DOUBLE_EQ(l.length(), 20 + 10 * 100 + 9 * 10 + 30);
    struct Case {
        double from, to;
        int first, last;
    };
    const Case cases[] = {
        {0, 500, 0, 4},       // 4 starts at 460
        {120, 460, 1, 3},     // touching edges do not count
        {125, 128, -1, -2},   // in a gap: nothing (first > last)
        {119, 131, 0, 1},     // the end of 0 and the start of 1
        {1000, 2000, 9, 9},   // the last item
        {1110, 1200, 10, 9},  // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        const auto r = l.visible(c.from, c.to);
        if (c.first > c.last) {
            EXPECT_TRUE(r.empty());
        } else {
            EXPECT_EQ(r.first, c.first);
            EXPECT_EQ(r.last, c.last);
        }
    }
}

TEST(ListLayout, ScrollTargetsStayInRange) {
    ListLayout l;
    l.set_sizes({100, 200, 50, 50, 300, 100}, 0, 0, 0);  // 800 long
    EXPECT_DOUBLE_EQ(l.start(4), 400);
    EXPECT_DOUBLE_EQ(l.max_scroll(300), 500);
    EXPECT_DOUBLE_EQ(l.scroll_for(4, 0.0, 0.0, 300), 400);
    EXPECT_DOUBLE_EQ(l.scroll_for(4, 0.5, 0.5, 300), 400);  // 550 - 150
    EXPECT_DOUBLE_EQ(l.scroll_for(1, 1.0, 1.0, 300), 0);
    EXPECT_DOUBLE_EQ(l.scroll_for(5, 0.0, 0.0, 300), 500);
    EXPECT_DOUBLE_EQ(l.scroll_for(-3, 0.0, 0.0, 300), 0);
    EXPECT_DOUBLE_EQ(l.max_scroll(1000), 0) << "everything fits";
    const auto r = l.visible(90, 410);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.last, 4);
    ListLayout empty;
    EXPECT_TRUE(empty.visible(0, 100).empty());
    EXPECT_DOUBLE_EQ(empty.scroll_for(3, 0.5, 0.5, 100), 0);
}

}  // namespace
}  // namespace pelumo
