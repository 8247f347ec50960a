// Text with warm glyphs: laying out a paragraph of 300 ideographs, and laying it out and drawing
// it headless (the text changes every iteration, so the layout is redone each time; the glyphs
// are all in the cache). The first variant times layout and submission of the drawing, the
// second also the wait for it to finish; ClearOnly is the cost of clearing the window and waiting.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/scene/scene.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/text.h"

namespace pelumo {
namespace {

std::string paragraph(int shift) {
    static const char* poem[] = {"床", "前", "明", "月", "光", "疑", "是", "地", "上", "霜",
                                 "举", "头", "望", "低", "思", "故", "乡", "春", "眠", "不"};
    std::string s;
    for (int i = 0; i < 300; ++i) s += poem[(i + shift) % 20];
    return s;
}

void BM_LayoutParagraph300(benchmark::State& state) {
    Log::set_stderr(false);
    const std::vector<TextSpan> spans{{paragraph(0), Color::black()}};
    TextStyle style;
    style.font_size = 40;
    style.align = TextAlign::Justified;
    layout_text(spans, style, 1200);
    for (auto _ : state) benchmark::DoNotOptimize(layout_text(spans, style, 1200));
}
BENCHMARK(BM_LayoutParagraph300)->Unit(benchmark::kMicrosecond);

struct TextScene {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Display> display;
    Text* text = nullptr;
    TextScene() {
        Log::set_stderr(false);
        register_controls();
        display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        SceneObject* o = scene.create_object("Text", canvas);
        o->rect().set_size_delta({1200, 900});
        text = o->add_component<Text>();
        text->set_font_size(40);
        text->set_alignment(Text::Alignment::Justified);
        text->set_color(Color::white());
        for (int shift : {0, 1}) {
            text->set_text(paragraph(shift));
            display->draw_now();
        }
        display->renderer().finish();
    }
};

TextScene& text_scene() {
    static TextScene s;
    return s;
}

void BM_LayoutAndDrawParagraph300(benchmark::State& state) {
    TextScene& s = text_scene();
    int n = 0;
    const std::string texts[2] = {paragraph(0), paragraph(1)};
    const bool timed_finish = state.range(0) != 0;
    for (auto _ : state) {
        s.text->set_text(texts[++n % 2]);
        s.display->renderer().begin_frame(Color::black());
        s.display->scene_renderer().draw(s.scene);
        // Every iteration waits for its drawing, so no work piles up; only the second variant
        // counts the wait (which includes clearing the 1920 x 1080 window).
        if (!timed_finish)
            state.PauseTiming();
        s.display->renderer().finish();
        if (!timed_finish)
            state.ResumeTiming();
    }
    state.SetLabel(timed_finish ? "with the drawing finished" : "layout and submission");
}
BENCHMARK(BM_LayoutAndDrawParagraph300)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ClearOnly(benchmark::State& state) {
    TextScene& s = text_scene();
    for (auto _ : state) {
        s.display->renderer().begin_frame(Color::black());
        s.display->renderer().finish();
    }
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelumo
