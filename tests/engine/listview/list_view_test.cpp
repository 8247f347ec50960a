// The list view's item objects: only the visible ones exist, recycled while scrolling, bound to
// the right models; the initialised event; item count changes; refresh; templates.
#include <cmath>

#include "engine/core/log.h"
#include "engine/listview/list_fixture.h"
#include "engine/scene/template.h"

namespace pelumo {
namespace {

using testing::ListFixture;
using Lists = ListFixture;

// The tests here share ListFixture: make_list builds the view and its adapter, and the first frame
// initialises the list. Scrolling then comes from the scroll area, the pointer or scroll_to. Each
// step ends in shown holders, which expect_consistent compares with the offset, while `bound`,
// `binds` and `created` record which model each object shows and how much work was done. Settings
// and adapters go in before the first frame, and scroll_to is refused until then.
TEST_F(Lists, InitialisesOnItsFirstFrameAndShowsTheFirstItems) {
    make_list(false, 100, 100);
    int heard = 0;
    list->on_initialized.add_listener([&] { ++heard; });
    EXPECT_FALSE(list->initialized());
    loop.run_frame();
    EXPECT_TRUE(list->initialized());
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(item->active_self()) << "the template is hidden";
    EXPECT_FLOAT_EQ(list->content_length(), 10000.0f);
    EXPECT_FLOAT_EQ(content->rect().size().y, 10000.0f);
    // 500 / 100 gives five items exactly; item 5 starts at 500 and only touches the viewport's
    // edge, so it gets no object.
    EXPECT_EQ(list->shown_holders().size(), 5u);
    EXPECT_EQ(item_objects(), 5u);
    expect_consistent(100);
    loop.run_frame();
    EXPECT_EQ(heard, 1);
}

TEST_F(Lists, ScrollingTopToBottomNeverHoldsMoreThanRoomPlusTwoObjects) {
    make_list(false, 100, 100);  // room for 5
    loop.run_frame();
    std::size_t most = 0;
    // 37 units a frame: every alignment of items against the viewport edges comes by.
    while (list->scroll_offset() < 9500.0f - 1e-3f) {
        // The scroll range is 100 * 100 - 500 = 9500. The clamp makes the last step land on that
        // end, so the loop finishes and item 99 comes into view.
        const float next = std::min(9500.0f, list->scroll_offset() + 37.0f);
        // The normalised position is 1 at the top and 0 at the bottom, hence the subtraction:
        // offset 37 becomes 1 - 37 / 9500, about 0.996.
        area->set_vertical_normalized_position(1.0f - next / 9500.0f);
        loop.run_frame();
        most = std::max(most, item_objects());
        ASSERT_LE(item_objects(), 7u) << "at scroll " << list->scroll_offset();
        expect_consistent(100);
        // expect_consistent uses EXPECT checks, which do not end the test. Without this return one
        // misplaced item would be reported again on each of some 257 steps.
        if (HasFailure())
            return;
    }
    EXPECT_EQ(list->shown_holders().back()->item_index(), 99);
    // The list's own count of holders must match the children of the content, so no object is left
    // behind that the list has lost track of.
    EXPECT_EQ(list->holder_count(), item_objects());
    EXPECT_LE(adapter->created, 7);
    // At offset 37 the viewport covers 37 to 537, which touches items 0 to 5.
    EXPECT_GE(most, 6u) << "a half-scrolled viewport shows six items";
    EXPECT_EQ(binds, 100) << "each item bound once, as it scrolls in, on a recycled object";
}

TEST_F(Lists, DraggingWithInertiaRecyclesItems) {
    make_list(false, 100, 100);
    loop.run_frame();
    Vec2 p = window({0, 0});
    input.pointer_down(p);
    loop.run_frame();
    for (int i = 0; i < 10; ++i) {
        p.y -= 40;  // up: the list scrolls down
        input.pointer_move(p);
        loop.run_frame();
        expect_consistent(100);
    }
    input.pointer_up(p);
    loop.run_frame();
    const float released = list->scroll_offset();
    // Ten moves of 40 make 400, so the content has to follow the pointer almost one to one.
    EXPECT_GT(released, 390.0f);
    for (int i = 0; i < 60; ++i) {
        loop.run_frame();
        ASSERT_LE(item_objects(), 7u);
    }
    EXPECT_GT(list->scroll_offset(), released + 100.0f) << "inertia carries it on";
    expect_consistent(100);
}

TEST_F(Lists, TheInitialisedEventMayFillTheListAndScrollIt) {
    make_list(false, 100, 0);
    auto log = LogCapture::attach();
    list->scroll_to(3, 0.5f, 0.5f);  // too early: refused, said
    EXPECT_TRUE(log->contains("scroll before it has initialised"));
    // The listener runs inside the initialising frame, while the list is still empty. reset_items
    // has to take effect at once, or the scroll_to after it would have no item 8 to aim at.
    list->on_initialized.add_listener([&] {
        std::vector<int> models(40);
        for (int i = 0; i < 40; ++i) models[static_cast<std::size_t>(i)] = i;
        adapter->reset_items(models);
        list->scroll_to(8, 0.5f, 0.5f);
    });
    loop.run_frame();
    ListItemHolder* h = list->holder_for(8);
    ASSERT_NE(h, nullptr);
    // Item 8 has its centre at 850. Centring it in 500 gives offset 600, and 850 - 600 = 250.
    EXPECT_NEAR(item_start(*h) + 50.0f - view_start(), 250.0f, 0.05f);
    expect_consistent(100);
}

TEST_F(Lists, ChangingTheCountRebuildsAndKeepsTheOffsetWhereItFits) {
    make_list(false, 100, 100);
    loop.run_frame();
    list->scroll_to(40);
    EXPECT_FLOAT_EQ(list->scroll_offset(), 4000.0f);
    // No frame runs before the checks, so the rebuild happens within reset_items. Three items are
    // 300 long in a viewport of 500, which leaves no room to scroll, and offset 4000 falls back to
    // 0.
    adapter->reset_items({7, 8, 9});  // three items fit: back to the start
    EXPECT_FLOAT_EQ(content->rect().size().y, 300.0f);
    EXPECT_FLOAT_EQ(list->scroll_offset(), 0.0f);
    auto shown = list->shown_holders();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(bound[shown[0]->root()], 7);
    EXPECT_EQ(bound[shown[2]->root()], 9);
    EXPECT_EQ(item_objects(), 5u) << "the others wait as spares";
    // The scroll area gets a frame too, and must not bring the old offset back.
    loop.run_frame();
    EXPECT_EQ(list->scroll_offset(), 0.0f);

    std::vector<int> many(60);
    // Models start at 100, so a holder that shows its index in place of its model is noticed.
    for (int i = 0; i < 60; ++i) many[static_cast<std::size_t>(i)] = 100 + i;
    list->scroll_to(0);
    adapter->reset_items(many);
    list->scroll_to(20);
    for (ListItemHolder* h : list->shown_holders())
        EXPECT_EQ(bound[h->root()], 100 + h->item_index());
    adapter->reset_items({});
    EXPECT_TRUE(list->shown_holders().empty());
    EXPECT_FLOAT_EQ(list->scroll_offset(), 0.0f);
}

TEST_F(Lists, RefreshBindsTheShownItemsAgain) {
    make_list(false, 100, 100);
    loop.run_frame();
    list->scroll_to(10);
    // The models are edited in place, without reset_items, so the shown objects keep their old
    // values until refresh. `before` is read after the edit, so that just the refresh is counted.
    for (int& m : adapter->data()) m += 1000;
    const int before = binds;
    list->refresh();
    EXPECT_EQ(binds - before, 5);
    for (ListItemHolder* h : list->shown_holders())
        EXPECT_EQ(bound[h->root()], 1000 + h->item_index());
    EXPECT_EQ(adapter->created, 5) << "refresh makes no objects";
}

TEST_F(Lists, AListInsideAHiddenPanelInitialisesWhenShown) {
    make_list(false, 100, 10);
    // Hidden before any frame has run, so initialising has to wait for the object to become
    // active; the listener added meanwhile must still hear it.
    view->set_active(false);
    loop.run_frame();
    EXPECT_FALSE(list->initialized());
    bool heard = false;
    list->on_initialized.add_listener([&] { heard = true; });
    view->set_active(true);
    loop.run_frame();
    EXPECT_TRUE(heard);
    EXPECT_EQ(list->shown_holders().size(), 5u);
}

TEST_F(Lists, ItemsWithSizesOfTheirOwn) {
    struct Varied : testing::IntAdapter {
        bool sizes_vary() const override { return true; }
        float item_size(int index) const override { return index % 2 ? 50.0f : 150.0f; }
    };
    // Replaced before make_list, which hooks on_update_item, fills the models and hands the
    // adapter to the list.
    adapter = std::make_shared<Varied>();
    make_list(false, 100, 20);
    loop.run_frame();
    // Ten items of 150 and ten of 50 add up to 2000, the same as twenty of the template's 100. The
    // place and length of item 3 below tell the two apart.
    EXPECT_FLOAT_EQ(list->content_length(), 2000.0f);
    // 0: 0..150, 1: 150..200, 2: 200..350, 3: 350..400, 4: 400..550
    EXPECT_EQ(list->shown_holders().size(), 5u);
    list->scroll_to(3, 0.0f, 0.5f);  // the middle of item 3 at the top
    // Item 3 runs from 350 to 400. Pivot 0.5 picks its middle, 375, and offset 0 puts that at the
    // viewport's start, so the item begins 25 before it.
    EXPECT_FLOAT_EQ(list->scroll_offset(), 375.0f);
    ListItemHolder* h = list->holder_for(3);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(item_start(*h), view_start() - 25.0f, 0.05f);
    EXPECT_NEAR(item_length(*h), 50.0f, 1e-3f);
}

TEST_F(Lists, WithoutAScrollAreaItSaysSoAndStaysUninitialised) {
    auto log = LogCapture::attach();
    SceneObject* bare = box("Bare", nullptr, {0, 0}, {100, 100});
    auto* l = bare->add_component<ListView>();
    loop.run_frame();
    EXPECT_FALSE(l->initialized());
    EXPECT_TRUE(log->contains("ListView \"Canvas/Bare\": no scroll area on its object"));
}

TEST_F(Lists, ATemplateCarriesTheSettings) {
    const char* json = R"({"name": "Nav", "rect": {"size": [400, 500]},
        "components": [
          {"type": "ScrollArea", "content": "Content"},
          {"type": "ListView", "horizontal": true, "itemSize": 80, "spacing": 10,
           "paddingStart": 5, "paddingEnd": 15, "itemTemplate": "Pattern"}],
        "children": [
          {"name": "Content", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
          {"name": "Pattern", "active": false, "components": [{"type": "Image"}]}]})";
    auto t = Template::parse(json, "Nav");
    ASSERT_TRUE(t);
    SceneObject* nav = t->instantiate(scene, canvas);
    ASSERT_NE(nav, nullptr);
    auto* l = nav->get_component<ListView>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->horizontal);
    EXPECT_EQ(l->item_template(), nav->find("Pattern"));
    // This list does not come from make_list, so the fixture's `list` and `view` stay null and the
    // helpers that read them cannot be used here.
    l->set_adapter(adapter);
    adapter->on_update_item = [this](SceneObject& root, int& model) { bound[&root] = model; };
    adapter->reset_items({1, 2, 3, 4, 5, 6, 7, 8});
    loop.run_frame();
    // The padding counts once at each end and the spacing only between items: 5 + 640 + 70 + 15 =
    // 730.
    EXPECT_FLOAT_EQ(l->content_length(), 5 + 8 * 80 + 7 * 10 + 15);
    // 400 wide from 5: items 0..4 overlap (item 4 starts at 365)
    EXPECT_EQ(l->shown_holders().size(), 5u);
    EXPECT_EQ(l->holder_for(0)->root()->name(), "Pattern") << "copies keep the template's name";
    auto again = Template::capture(*nav);
    // The item template is held as an object but written back as its name. Index 1 is the
    // ListView, as the components keep their order.
    EXPECT_EQ(again->document()["components"][1]["itemTemplate"], "Pattern");
    EXPECT_EQ(again->document()["components"][1]["spacing"], 10.0);
}

}  // namespace
}  // namespace pelumo
