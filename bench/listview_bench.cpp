// List view and tween costs per frame on the simulated clock, headless: a 10,000-item list
// scrolled 37 units a frame (items recycled and bound as they come in), jumps to random items,
// and 1,000 running tweens of layout rectangles.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/core/frame_loop.h"
#include "engine/listview/list_adapter.h"
#include "engine/listview/list_view.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_area.h"

namespace pelumo {
namespace {

// Both the model fill and the random jump range use this count, so changing it here keeps every
// picked index within the list.
constexpr int kItems = 10000;

// A 400 x 500 list of 100-unit items, each an image with two child images.
struct BigList {
    // Declared before the scene, which holds its address: members are destroyed in reverse order,
    // so the loop outlives the scene.
    FrameLoop loop{0.02};
    Scene scene{&loop};
    ListView* list = nullptr;
    std::shared_ptr<ListModelAdapter<int>> adapter = std::make_shared<ListModelAdapter<int>>();
    // Counted from construction on, so the binds of the set-up frame are in it too.
    std::uint64_t binds = 0;

    BigList() {
        register_controls();
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        SceneObject* view = scene.create_object("List", canvas);
        view->rect().set_size_delta({400, 500});
        view->add_component<Image>();
        view->add_component<Mask>();
        SceneObject* content = scene.create_object("Content", view);
        // Anchors on opposite corners with a zero size delta stretch the content over the whole
        // view.
        content->rect().set_anchors({0, 0}, {1, 1});
        content->rect().set_size_delta({0, 0});
        SceneObject* item = scene.create_object("Item", canvas);
        item->rect().set_size_delta({300, 100});
        item->add_component<Image>();
        for (const char* name : {"Icon", "Badge"}) {
            scene.create_object(name, item)->add_component<Image>();
        }
        auto* area = view->add_component<ScrollArea>();
        area->set_content(content);
        list = view->add_component<ListView>();
        list->set_item_template(item);
        // The callback captures this object's address to reach the bind count, so a BigList has to
        // stay where it was built.
        adapter->on_update_item = [this](SceneObject& root, int& model) {
            // Odd models get alpha 1 and even ones 0, so an item reused for a neighbouring row
            // really changes.
            root.get_component<Image>()->set_alpha(static_cast<float>(model % 2));
            ++binds;
        };
        std::vector<int> models(kItems);
        for (int i = 0; i < kItems; ++i) models[static_cast<std::size_t>(i)] = i;
        adapter->reset_items(std::move(models));
        list->set_adapter(adapter);
        // One frame before any timing lets the list lay itself out; the scroll benchmark reads its
        // lengths straight after construction.
        loop.run_frame();
    }
};

void BM_ListScrollFrame(benchmark::State& state) {
    BigList b;
    auto* area = b.list->scroll_area();
    // Without gaps between items this is 10,000 * 100 - 500 = 999,500 units, passed on frame
    // 27,014.
    const float range = b.list->content_length() - b.list->viewport_length();
    float at = 0;
    for (auto _ : state) {
        at += 37.0f;
        // Going back to the start keeps at / range within 0 to 1.
        if (at > range)
            at = 0;
        // The position runs from 1 at the start of the list down to 0 at its end, hence the
        // subtraction.
        area->set_vertical_normalized_position(1.0f - at / range);
        b.loop.run_frame();
    }
    state.counters["holders"] = static_cast<double>(b.list->holder_count());
    state.counters["binds/frame"] =
        benchmark::Counter(static_cast<double>(b.binds), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_ListJumpToRandomItem(benchmark::State& state) {
    BigList b;
    // A fixed seed repeats the same jumps in each run, so timings stay comparable.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, kItems - 1);
    for (auto _ : state) {
        b.list->scroll_to(pick(rng), 0.5f, 0.5f);
        b.loop.run_frame();
    }
    state.counters["holders"] = static_cast<double>(b.list->holder_count());
}
BENCHMARK(BM_ListJumpToRandomItem)->Unit(benchmark::kMicrosecond);

void BM_TweenFrame(benchmark::State& state) {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    TweenManager tweens{loop};
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        SceneObject* o = scene.create_object("Box");
        // A pass of 2 s lasts 100 frames of 0.02 s; looping without end keeps the tweens running
        // however many iterations are timed.
        tweens.anchor_x(*o, 500, 2.0).set_loops(-1).set_ease(Ease::InOutSine);
    }
    for (auto _ : state) loop.run_frame();
    state.counters["tweens"] = static_cast<double>(tweens.active_count());
}
BENCHMARK(BM_TweenFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelumo
