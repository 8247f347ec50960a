// Scene costs: one frame of a 2,000-object interface with 200 components doing per-frame work
// when nothing changed, laying the whole tree out again after the window (the root) changed
// size, and copying a panel template.
#include <benchmark/benchmark.h>

#include "engine/core/frame_loop.h"
#include "engine/input/event_system.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace pelumo {
namespace {

// Its update() does nothing but add one, so what a frame of these costs is nearly all the scene's
// own dispatch. The kPerFrame flag from frame_work() is what asks for the per-frame call.
class Ticker : public Component {
public:
    std::uint64_t ticks = 0;
    std::string_view type_name() const override { return "Ticker"; }
    unsigned frame_work() const override { return kPerFrame; }

protected:
    void update() override { ++ticks; }
};

// 1 canvas, 20 panels of 10 groups of 9 leaves (2,021 objects in all), an image on every
// leaf, a button on every tenth leaf, and 200 per-frame components spread over the groups.
struct BigScene {
    // Members are built in declaration order and the later ones take the earlier ones by reference
    // or pointer, so loop must stay before scene, and both of them and input before events.
    FrameLoop loop{0.02};
    Scene scene{&loop};
    Input input;
    EventSystem events{scene, input, &loop};
    // Plain pointers to objects created through scene, each parent ahead of its children.
    std::vector<SceneObject*> all;

    BigScene() {
        register_controls();
        ComponentRegistry::global().add<Ticker>("Ticker");
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        all.push_back(canvas);
        int leaf_count = 0;
        for (int p = 0; p < 20; ++p) {
            SceneObject* panel = scene.create_object("Panel" + std::to_string(p), canvas);
            panel->rect().set_anchors({0, 0}, {1, 1});
            panel->rect().set_size_delta({-40, -40});
            all.push_back(panel);
            for (int g = 0; g < 10; ++g) {
                SceneObject* group = scene.create_object("Group" + std::to_string(g), panel);
                // Group g fills a tenth of the panel's height: g = 3 spans 0.3 to 0.4, and the
                // zero size delta adds no margin.
                group->rect().set_anchors({0, 0.1f * static_cast<float>(g)},
                                          {1, 0.1f * static_cast<float>(g + 1)});
                group->rect().set_size_delta({0, 0});
                group->add_component<Ticker>();
                all.push_back(group);
                for (int l = 0; l < 9; ++l) {
                    SceneObject* leaf = scene.create_object("Leaf" + std::to_string(l), group);
                    // Columns are a tenth wide but there are nine leaves, so the last tenth of
                    // each group stays empty.
                    leaf->rect().set_anchors({0.1f * static_cast<float>(l), 0},
                                             {0.1f * static_cast<float>(l + 1), 1});
                    leaf->rect().set_size_delta({-4, -4});
                    leaf->rect().set_rotation(static_cast<float>(l));
                    leaf->add_component<Image>();
                    // The count runs on across groups, so the buttons fall on shifting columns:
                    // the 10th leaf is Leaf0 of Group1, the 20th Leaf1 of Group2. 1,800 leaves
                    // give 180 buttons.
                    if (++leaf_count % 10 == 0)
                        leaf->add_component<Button>();
                    all.push_back(leaf);
                }
            }
        }
        // Working out every matrix and running one frame here keeps the first layout out of the
        // timed loops.
        for (SceneObject* o : all) (void)o->rect().world_matrix();
        loop.run_frame();
    }
};

void BM_FrameNothingChanged(benchmark::State& state) {
    BigScene s;
    // 20 panels of 10 groups give the 200 tickers; a different count would make the timing
    // incomparable.
    if (s.all.size() < 2000 || s.scene.per_frame_count() != 200) {
        state.SkipWithError("unexpected scene size");
        return;
    }
    for (auto _ : state) s.loop.run_frame();
    state.counters["objects"] = static_cast<double>(s.all.size());
    state.counters["per_frame_components"] = static_cast<double>(s.scene.per_frame_count());
}
BENCHMARK(BM_FrameNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_RelayoutAfterRootResize(benchmark::State& state) {
    BigScene s;
    bool wide = false;
    float sink = 0;
    for (auto _ : state) {
        // Alternating 2400 and 1920 makes each pass differ in size from the one before, so there
        // is layout to redo.
        wide = !wide;
        s.scene.set_screen_size(wide ? 2400 : 1920, 1080);  // the canvas changes size
        // Reading every object's matrix asks for its up-to-date layout, and the sum keeps the
        // reads from being optimized away.
        for (SceneObject* o : s.all) sink += o->rect().world_matrix().tx;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["objects"] = static_cast<double>(s.all.size());
}
BENCHMARK(BM_RelayoutAfterRootResize)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
    BigScene s;
    for (auto _ : state) benchmark::DoNotOptimize(s.events.raycast({960, 540}));
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_CopyPanelTemplate(benchmark::State& state) {
    BigScene s;
    SceneObject* parent = s.scene.find("Canvas");
    const SceneObject& panel = *s.scene.find("Canvas/Panel0");
    // Captured once before the loop, so only instantiate() is timed.
    auto t = Template::capture(panel);
    for (auto _ : state) {
        SceneObject* copy = t->instantiate(s.scene, parent);
        // Each copy is removed with the clock stopped; otherwise the scene would grow with every
        // iteration.
        state.PauseTiming();
        copy->destroy_immediate();
        s.scene.end_of_frame();
        state.ResumeTiming();
    }
    // 1 panel, 10 groups and 90 leaves; a fixed number, to be changed along with the loops in
    // BigScene.
    state.counters["objects_per_copy"] = 101;
}
BENCHMARK(BM_CopyPanelTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelumo
