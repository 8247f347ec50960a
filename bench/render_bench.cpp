// Headless drawing of a 1920 x 1080 scene with 200 images, 20 text blocks and three translucent
// full-screen layers. "Frame" waits for the drawing to finish (a one-pixel read-back) but does
// not read the picture back; "FrameWithReadBack" reads the whole picture back too. The resident
// memory of the process with the scene built and drawn is reported as a counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/resident_memory.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace pelumo {
namespace {

using bench::resident_megabytes;

struct SampleScene {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Display> display;
    double rss_before = 0;
    double rss_display = 0;

    SampleScene() {
        Log::set_stderr(false);
        register_controls();
        rss_before = resident_megabytes();
        display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
        display->clear_color = Color{0.95f, 0.92f, 0.85f, 1};
        display->draw_now();
        display->renderer().finish();
        rss_display = resident_megabytes();
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        auto box = [&](Vec2 pos, Vec2 size, Color c, float rot) {
            SceneObject* o = scene.create_object("Box", canvas);
            o->rect().set_anchored_position(pos);
            o->rect().set_size_delta(size);
            o->rect().set_rotation(rot);
            auto* img = o->add_component<Image>();
            img->set_color(c);
            return img;
        };
        auto picture = Texture::solid(256, 256, Color{0.2f, 0.6f, 0.3f, 1}, "picture");
        auto sprite = Sprite::whole(picture, "picture");
        for (int i = 0; i < 200; ++i) {
            Image* img = box({static_cast<float>((i * 97) % 1800 - 900),
                              static_cast<float>((i * 53) % 1000 - 500)},
                             {120, 90}, Color{1, 1, 1, 0.9f}, static_cast<float>(i % 7) * 5);
            if (i % 2)
                img->set_sprite(sprite);
        }
        const char* lines[] = {"床前明月光，疑是地上霜。", "举头望明月，低头思故乡。",
                               "春眠不觉晓，处处闻啼鸟。", "夜来风雨声，花落知多少。"};
        for (int i = 0; i < 20; ++i) {
            SceneObject* o = scene.create_object("Text", canvas);
            o->rect().set_anchored_position(
                {static_cast<float>((i % 4) * 450 - 675), static_cast<float>((i / 4) * 200 - 400)});
            o->rect().set_size_delta({420, 160});
            auto* t = o->add_component<Text>();
            t->set_font_size(36);
            t->set_color(Color::black());
            t->set_text(std::string(lines[i % 4]) + "<#ed1c24>" + lines[(i + 1) % 4] + "</color>");
        }
        for (int i = 0; i < 3; ++i)
            box({0, 0}, {1920, 1080}, Color{0.1f * static_cast<float>(i), 0.2f, 0.5f, 0.25f}, 0);
        display->draw_now();
        display->renderer().finish();
    }
};

SampleScene& sample() {
    static SampleScene s;
    return s;
}

void BM_HeadlessFrame(benchmark::State& state) {
    SampleScene& s = sample();
    for (auto _ : state) {
        s.display->draw_now();
        s.display->renderer().finish();
    }
    state.counters["draw_calls"] = static_cast<double>(s.display->renderer().stats().draw_calls);
    state.counters["rss_MB"] = resident_megabytes();
    state.counters["rss_display_MB"] = s.rss_display - s.rss_before;
    state.counters["rss_scene_MB"] = resident_megabytes() - s.rss_display;
    state.SetLabel(s.display->renderer().driver_name());
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HeadlessFrameWithReadBack(benchmark::State& state) {
    SampleScene& s = sample();
    for (auto _ : state) {
        s.display->draw_now();
        benchmark::DoNotOptimize(s.display->renderer().read_pixels());
    }
}
BENCHMARK(BM_HeadlessFrameWithReadBack)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadBackOnly(benchmark::State& state) {
    SampleScene& s = sample();
    s.display->draw_now();
    s.display->renderer().finish();
    for (auto _ : state) benchmark::DoNotOptimize(s.display->renderer().read_pixels());
}
BENCHMARK(BM_ReadBackOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CaptureHalfSize(benchmark::State& state) {
    SampleScene& s = sample();
    for (auto _ : state) benchmark::DoNotOptimize(s.display->capture(nullptr, 960, 540));
}
BENCHMARK(BM_CaptureHalfSize)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A frame in which one small picture moved, drawn through the display's frame (the changed
// rectangles into the kept picture, copied to the window and presented), against the same frame
// drawn whole ("partial redraw off"). Both wait for the drawing to finish.
void moved_frame(benchmark::State& state, bool partial) {
    SampleScene& s = sample();
    s.display->set_partial_redraw(partial);
    SceneObject* mover = s.scene.find("Canvas/Box");
    s.display->draw_frame();
    s.display->renderer().finish();
    float x = 0;
    for (auto _ : state) {
        x = x > 100 ? 0 : x + 3;
        mover->rect().set_anchored_position({-900 + x, -500});
        s.display->draw_frame();
        s.display->renderer().finish();
    }
    state.counters["pixels_redrawn"] = static_cast<double>(s.display->frame_stats().last_pixels);
    s.display->set_partial_redraw(true);
}
void BM_PartialRedrawOneMovedPicture(benchmark::State& state) {
    moved_frame(state, true);
}
BENCHMARK(BM_PartialRedrawOneMovedPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void BM_PartialRedrawOffOneMovedPicture(benchmark::State& state) {
    moved_frame(state, false);
}
BENCHMARK(BM_PartialRedrawOffOneMovedPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A frame in which nothing changed: the display's whole cost is comparing one number.
void BM_FrameWithoutChanges(benchmark::State& state) {
    SampleScene& s = sample();
    s.display->draw_frame();
    for (auto _ : state) s.display->draw_frame();
    state.counters["presented"] = static_cast<double>(s.display->frame_stats().presented);
}
BENCHMARK(BM_FrameWithoutChanges);

}  // namespace
}  // namespace pelumo
