// The page-curl book as the reading chapter uses it, headless at 1920 x 1080: a reading page
// behind (a full-screen picture, a picture and a long text), the book stretched so that its right
// page covers the screen. "CaptureIntoPages" is the capture of the screen into the book's pages;
// "TurnFrame" one drawn frame in the middle of a turn (the fold moving along the automatic path),
// waiting for the drawing to finish but not reading the picture back; its median per frame is
// reported as the counter median_ms. "HighlightTiming" is the page view's per-frame work while a
// 96-character page is read: the character timing and, when one is due, the text with the
// character in red.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "bench/support/read_file.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/study/chapters/qlqs/qlqs_content_view.h"
#include "logic/ui/book_panel.h"

namespace pelumo {
namespace {

namespace fs = std::filesystem;

using bench::ReadFile;

struct Reading {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Display> display;
    std::unique_ptr<TweenManager> tweens;
    std::shared_ptr<Hotfix::UI::BookPanel> book;
    CurlPath path;
    bool ok = false;

    Reading() {
        Log::set_stderr(false);
        register_controls();
        display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
        if (!display)
            return;
        tweens = std::make_unique<TweenManager>(loop);
        Services s;
        s.loop = &loop;
        s.scene = &scene;
        s.display = display.get();
        Services::install(s);
        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        // The page behind: paper, a picture and a long text.
        auto paper = Texture::solid(512, 288, Color{0.96f, 0.92f, 0.82f, 1}, "paper");
        auto add = [&](const char* name, Vec2 pos, Vec2 size) {
            SceneObject* o = scene.create_object(name, canvas);
            o->rect().set_anchored_position(pos);
            o->rect().set_size_delta(size);
            return o;
        };
        add("Paper", {0, 0}, {1920, 1080})
            ->add_component<Image>()
            ->set_sprite(Sprite::whole(paper, "paper"));
        add("Pic", {-500, 0}, {700, 700})->add_component<Image>()->set_color({0.3f, 0.5f, 0.4f, 1});
        auto* text = add("Text", {420, 0}, {900, 900})->add_component<Text>();
        text->set_font_size(48);
        text->set_color(Color::black());
        std::string poem;
        for (int i = 0; i < 6; ++i) poem += "床前明月光，疑是地上霜。举头望明月，低头思故乡。\n";
        text->set_text(poem);

        auto t = Template::parse(
            ReadFile(fs::path(PELUMO_SOURCE_DIR) / "content/course/ui/BookTemplte.template.json"),
            "BookTemplte");
        if (!t)
            return;
        SceneObject* copy = t->instantiate(scene, canvas);
        book = std::make_shared<Hotfix::UI::BookPanel>(Hotfix::UI::BookPanel::kUrl);
        book->SetSceneObject(copy, nullptr);
        book->Init();
        // As the reading chapter stretches it: the right page over the screen.
        copy->rect().reset_fill();
        copy->rect().set_offset_min({-1920, 0});
        loop.run_frame();
        book->InitOrigin();
        copy->set_as_first_sibling();
        ok = true;
    }
};

Reading& reading() {
    static Reading r;
    return r;
}

void BM_CaptureIntoPages(benchmark::State& state) {
    Reading& r = reading();
    if (!r.ok) {
        state.SkipWithError("no headless display or no book template");
        return;
    }
    for (auto _ : state) {
        r.book->UpdatePagesByCurrentScreen();
        benchmark::DoNotOptimize(r.book->bookPages.data());
    }
    state.SetLabel(r.display->renderer().driver_name());
}
BENCHMARK(BM_CaptureIntoPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TurnFrame(benchmark::State& state) {
    Reading& r = reading();
    if (!r.ok) {
        state.SkipWithError("no headless display or no book template");
        return;
    }
    r.book->UpdatePagesByCurrentScreen();
    r.book->transform()->set_as_last_sibling();
    r.book->DragRightPageToPoint({1000, -500});
    const CurlPath path = curl_auto_path(r.book->curl()->book(), FlipType::RightToLeft, 1.0f, 40);
    std::vector<double> ms;
    std::size_t step = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        r.book->UpdateBookRTLToPoint(path.steps[step++ % path.steps.size()]);
        r.display->draw_now();
        r.display->renderer().finish();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty())
        state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["draw_calls"] = static_cast<double>(r.display->renderer().stats().draw_calls);
    state.SetLabel(r.display->renderer().driver_name());
}
BENCHMARK(BM_TurnFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same screen at rest, for comparison.
void BM_RestFrame(benchmark::State& state) {
    Reading& r = reading();
    if (!r.ok) {
        state.SkipWithError("no headless display or no book template");
        return;
    }
    r.book->curl()->clear();
    for (auto _ : state) {
        r.display->draw_now();
        r.display->renderer().finish();
    }
}
BENCHMARK(BM_RestFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HighlightTiming(benchmark::State& state) {
    Reading& r = reading();
    if (!r.ok) {
        state.SkipWithError("no headless display or no book template");
        return;
    }
    auto t = Template::parse(R"({"name": "Content", "children": [
        {"name": "SingleText", "rect": {"size": [900, 600]}, "components": [{"type": "Text"}]}]})",
                             "Content");
    SceneObject* canvas = r.scene.find("Canvas");
    Hotfix::UI::QlqsContentView view(t->instantiate(r.scene, canvas));
    view.Init();
    std::string page;
    std::vector<SubtitleBlock> subs;
    const char* lines[] = {"床前明月光，", "疑是地上霜。", "举头望明月，", "低头思故乡。"};
    for (int i = 0; i < 16; ++i) {
        page += lines[i % 4];
        if (i % 2)
            page += "\n";
        subs.push_back(SubtitleBlock{i + 1, i * 1.5, i * 1.5 + 1.4, lines[i % 4]});
    }
    view.UpdateArticleText(0, page);
    view.curShowString = page;
    r.loop.run_frame();  // a frame time of 0.02 s for each Update
    std::int64_t lit = 0;
    for (auto _ : state) {
        if (!view.bShow) {
            view.wordshowList = Hotfix::Data::CaculateWordTimeArray(subs);
            view.caculateTime = 0;
            view.bShow = true;
        }
        const std::size_t before = view.wordshowList.size();
        view.Update();
        lit += static_cast<std::int64_t>(before - view.wordshowList.size());
    }
    state.counters["lit_per_frame"] =
        benchmark::Counter(static_cast<double>(lit) / static_cast<double>(state.iterations()));
    view.DestroyImmediately();
}
BENCHMARK(BM_HighlightTiming)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace pelumo
