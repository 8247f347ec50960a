// A list view in a 400 x 500 viewport at the centre of a 1920 x 1080 window (one design unit
// per pixel), on the simulated clock, with an adapter over integer models that records binds.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/listview/list_adapter.h"
#include "engine/listview/list_view.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo::testing {

struct IntAdapter : ListModelAdapter<int> {
    int created = 0;
    std::unique_ptr<ListItemHolder> create_holder(ListView& list, int index) override {
        ++created;
        return ListModelAdapter<int>::create_holder(list, index);
    }
};

struct ListFixture : UiFixture {
    static constexpr Vec2 kView{400, 500};
    SceneObject* view = nullptr;
    SceneObject* content = nullptr;
    SceneObject* item = nullptr;
    ScrollArea* area = nullptr;
    ListView* list = nullptr;
    std::shared_ptr<IntAdapter> adapter = std::make_shared<IntAdapter>();
    std::map<const SceneObject*, int> bound;  // item object -> model shown
    int binds = 0;

    // `item_size` along the scrolling axis, `count` models 0..count-1.
    void make_list(bool horizontal, float item_size, int count) {
        view = box("List", nullptr, {0, 0}, kView);
        view->add_component<Mask>();
        content = scene.create_object("Content", view);
        content->rect().set_anchors({0, 0}, {1, 1});
        content->rect().set_size_delta({0, 0});
        item =
            box("Item", nullptr, {0, 0}, horizontal ? Vec2{item_size, 300} : Vec2{300, item_size});
        area = view->add_component<ScrollArea>();
        area->set_content(content);
        list = view->add_component<ListView>();
        list->horizontal = horizontal;
        list->set_item_template(item);
        adapter->on_update_item = [this](SceneObject& root, int& model) {
            bound[&root] = model;
            ++binds;
        };
        std::vector<int> models(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) models[static_cast<std::size_t>(i)] = i;
        adapter->reset_items(models);
        list->set_adapter(adapter);
    }

    // The viewport's start edge and an item's start and end along the scrolling axis, in
    // window pixels (from the top for vertical lists, from the left for horizontal ones).
    float view_start() const {
        const Rect r = view->rect().world_bounds();
        return list->horizontal ? r.x : r.y;
    }
    float item_start(const ListItemHolder& h) const {
        const Rect r = h.root()->rect().world_bounds();
        return list->horizontal ? r.x : r.y;
    }
    float item_length(const ListItemHolder& h) const {
        const Rect r = h.root()->rect().world_bounds();
        return list->horizontal ? r.width : r.height;
    }
    // Item objects under the content (the template lives elsewhere).
    std::size_t item_objects() const { return content->child_count(); }

    // Every shown holder is at its item's place and shows its model, and together they cover
    // exactly the items that overlap the viewport.
    void expect_consistent(float item_size) {
        const float s = list->scroll_offset();
        const float v = list->viewport_length();
        int first = -1;
        int last = -1;
        for (ListItemHolder* h : list->shown_holders()) {
            const int i = h->item_index();
            SCOPED_TRACE("item " + std::to_string(i));
            EXPECT_TRUE(h->root()->active_in_hierarchy());
            EXPECT_NEAR(item_start(*h), view_start() + i * item_size - s, 0.05f);
            EXPECT_NEAR(item_length(*h), item_size, 1e-3f);
            EXPECT_EQ(bound[h->root()], i);
            if (first < 0)
                first = i;
            EXPECT_TRUE(last < 0 || i == last + 1) << "no gaps";
            last = i;
        }
        const int want_first = static_cast<int>(std::floor((s + 1e-3f) / item_size));
        const int want_last = std::min(
            list->item_count() - 1, static_cast<int>(std::ceil((s + v - 1e-3f) / item_size)) - 1);
        EXPECT_EQ(first, want_first) << "at scroll " << s;
        EXPECT_EQ(last, want_last) << "at scroll " << s;
    }
};

}  // namespace pelumo::testing
