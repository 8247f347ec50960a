// Twenty skeletons of 30 bones and 30 slots, each playing a looping animation that turns every
// bone and tints a third of the slots, in a headless 1920 x 1080 scene. "Frame" is one whole
// frame of the loop (animation in the Update phase, drawing in the Draw phase) waiting for the
// drawing to finish; "Animate" is the animation alone (state update, pose, world transforms) and
// "Mesh" the triangles the skeletons hand the renderer, both for all twenty. Run with
// --benchmark_repetitions=N to get medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"

namespace pelumo {
namespace {

constexpr int kSkeletons = 20;
constexpr int kBones = 30;

// A tree of 30 bones (each the child of bone (i - 1) / 2), one picture per bone.
std::shared_ptr<const SkeletonData> make_data(const std::shared_ptr<Texture>& texture) {
    nlohmann::json doc;
    doc["bones"] = nlohmann::json::array();
    doc["slots"] = nlohmann::json::array();
    nlohmann::json skin, bones_anim, slots_anim;
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "b" + std::to_string(i);
        nlohmann::json bone = {{"name", name}};
        if (i > 0) {
            bone["parent"] = "b" + std::to_string((i - 1) / 2);
            bone["x"] = 18;
            bone["rotation"] = (i % 2 ? 25 : -25);
        }
        doc["bones"].push_back(bone);
        doc["slots"].push_back({{"name", name}, {"bone", name}, {"attachment", "pic"}});
        skin[name]["pic"] = {{"sprite", "pic"}, {"x", 8}, {"width", 24}, {"height", 12}};
        bones_anim[name]["rotate"] = {{{"time", 0}, {"angle", 0}},
                                      {{"time", 0.5}, {"angle", 20}, {"curve", {0.4, 0, 0.6, 1}}},
                                      {{"time", 1}, {"angle", 0}}};
        if (i % 5 == 0)
            bones_anim[name]["translate"] = {{{"time", 0}, {"x", 0}}, {{"time", 1}, {"x", 6}}};
        if (i % 3 == 0)
            slots_anim[name]["color"] = {{{"time", 0}, {"color", "#ffffffff"}},
                                         {{"time", 1}, {"color", "#ff8040c0"}}};
    }
    doc["skins"]["default"] = skin;
    doc["animations"]["wave"] = {{"bones", bones_anim}, {"slots", slots_anim}};
    auto sprite = Sprite::whole(texture, "pic");
    return SkeletonData::from_json(doc, "bench", [sprite](const std::string&) { return sprite; });
}

struct SkeletonScene {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Display> display;
    std::vector<SkeletonGraphic*> graphics;

    SkeletonScene() {
        Log::set_stderr(false);
        register_controls();
        display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        auto data = make_data(Texture::solid(32, 16, Color{0.2f, 0.6f, 0.9f, 1}, "pic"));
        for (int i = 0; i < kSkeletons; ++i) {
            SceneObject* o = scene.create_object("Skeleton", canvas);
            o->rect().set_anchored_position({-800.0f + 400.0f * static_cast<float>(i % 5),
                                             -300.0f + 200.0f * static_cast<float>(i / 5)});
            auto* g = o->add_component<SkeletonGraphic>();
            g->set_skeleton_data(data);
            g->set_animation(0, "wave", true);
            graphics.push_back(g);
        }
        loop.run_frame();
        display->renderer().finish();
    }
};

SkeletonScene& sample() {
    static SkeletonScene s;
    return s;
}

void BM_SkeletonsFrame(benchmark::State& state) {
    SkeletonScene& s = sample();
    for (auto _ : state) {
        s.loop.run_frame();
        s.display->renderer().finish();
    }
    state.counters["draw_calls"] = static_cast<double>(s.display->renderer().stats().draw_calls);
    state.SetLabel(s.display->renderer().driver_name());
}
BENCHMARK(BM_SkeletonsFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SkeletonsAnimate(benchmark::State& state) {
    SkeletonScene& s = sample();
    for (auto _ : state) {
        for (SkeletonGraphic* g : s.graphics) {
            g->state()->update(0.02);
            g->state()->apply(*g->skeleton());
            g->skeleton()->update_world_transforms();
        }
    }
}
BENCHMARK(BM_SkeletonsAnimate)->Unit(benchmark::kMicrosecond);

struct CountingSink final : MeshSink {
    std::size_t vertices = 0;
    void add_triangles(const Texture*, std::span<const MeshVertex> v,
                       std::span<const int>) override {
        vertices += v.size();
    }
};

void BM_SkeletonsMesh(benchmark::State& state) {
    SkeletonScene& s = sample();
    CountingSink sink;
    for (auto _ : state) {
        for (SkeletonGraphic* g : s.graphics) g->draw_mesh(sink);
    }
    benchmark::DoNotOptimize(sink.vertices);
}
BENCHMARK(BM_SkeletonsMesh)->Unit(benchmark::kMicrosecond);

// The same frame with no skeletons drawn: what the window and the loop cost by themselves.
void BM_EmptyFrame(benchmark::State& state) {
    SkeletonScene& s = sample();
    for (SkeletonGraphic* g : s.graphics) g->object().set_active(false);
    for (auto _ : state) {
        s.loop.run_frame();
        s.display->renderer().finish();
    }
    for (SkeletonGraphic* g : s.graphics) g->object().set_active(true);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace pelumo
