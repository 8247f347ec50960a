// The reading hall's list view with its animations running: five classes of one type in the
// main list (each item's skeleton animating, the current one highlighted), the duck and the
// dragonfly crossing. "Logic" runs one frame of logic and layout on the simulated clock
// without drawing; "Drawn" runs the frame and draws it headless at 1920 x 1080 (waiting for the
// drawing, no read-back). The resident memory with the hall open is reported as a counter.
// Needs the built content (build/<preset>/content and builtin-content).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/read_file.h"
#include "bench/support/resident_memory.h"
#include "engine/assets/asset_system.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "logic/core/logic_context.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/hall/read_hall_controller.h"
#include "logic/hall/read_hall_panel.h"

namespace {

namespace fs = std::filesystem;
using namespace pelumo;

using bench::ReadFile;
using bench::resident_megabytes;

struct OpenHall {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Display> display;
    std::unique_ptr<AssetSystem> builtin;
    std::unique_ptr<AssetSystem> course;
    std::unique_ptr<TweenManager> tweens;
    std::shared_ptr<Hotfix::UI::ReadHallPanel> panel;
    Hotfix::Manager::ReadHallController hall;
    double rssBefore = 0;
    bool ok = false;
    // Last, so the logic goes before the engine parts above.
    Hotfix::LogicContext context;

    OpenHall() {
        Log::set_stderr(false);
        register_controls();
        register_skeleton_components();
        const fs::path out = PELUMO_BINARY_DIR;
        if (!fs::exists(out / "content/catalog.json"))
            return;
        rssBefore = resident_megabytes();
        AssetSystemConfig b;
        b.builtin_dir = out / "builtin-content";
        b.cache_dir = fs::temp_directory_path() / "pelumo-hall-bench-b";
        builtin = std::make_unique<AssetSystem>(b, loop.queue());
        for (const char* name : {"hall_item", "duck", "dragonfly"}) {
            SkeletonLibrary::global().add(SkeletonData::parse(
                ReadFile(fs::path(PELUMO_SOURCE_DIR) / "content/builtin/skeletons" /
                         (std::string(name) + ".skel.json")),
                name, builtin->sprite_resolver()));
        }
        AssetSystemConfig c;
        c.builtin_dir = out / "content";
        c.cache_dir = fs::temp_directory_path() / "pelumo-hall-bench-c";
        course = std::make_unique<AssetSystem>(c, loop.queue());
        Services s;
        s.loop = &loop;
        s.scene = &scene;
        s.assets = course.get();
        Services::install(s);
        tweens = std::make_unique<TweenManager>(loop);
        loop.add_hook(FramePhase::Update,
                      [] { Hotfix::Manager::TimeManager::instance()->Update(); });

        SceneObject* canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
        auto t = Template::parse(
            ReadFile(fs::path(PELUMO_SOURCE_DIR) / "content/course/ui/ReadHall.template.json"),
            "ReadHall", course->sprite_resolver());
        if (!t)
            return;
        auto* data = Hotfix::Manager::DataManager::instance();
        data->LoadClassTable(ReadFile(out / "content/ClassTable.json"));
        data->UpdateAllClassRecords(
            {{"u", 1001, 3, 0, ""}, {"u", 1002, 3, 0, ""}, {"u", 1003, 2, 0, ""}});
        panel = std::make_shared<Hotfix::UI::ReadHallPanel>("ReadHall");
        SceneObject* copy = t->instantiate(scene, canvas);
        panel->SetSceneObject(copy, nullptr);
        panel->Init();
        copy->rect().reset_fill();
        data->curStudyType = 1;
        hall.ShowMessage = [](const std::string&) {};
        hall.OnHallLoaded(panel.get());
        for (int i = 0; i < 100; ++i) loop.run_frame();
        rssHall = resident_megabytes();
        ok = true;
    }
    // The headless display, opened for the drawn frames only (it draws from the loop's Draw
    // phase once open).
    Display& Screen() {
        if (!display) {
            display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
            display->draw_now();
            display->renderer().finish();
        }
        return *display;
    }
    double rssHall = 0;
};

OpenHall& Hall() {
    static OpenHall h;
    return h;
}

void BM_HallListFrameLogic(benchmark::State& state) {
    OpenHall& h = Hall();
    if (!h.ok) {
        state.SkipWithError("the content is not built");
        return;
    }
    for (auto _ : state) h.loop.run_frame();
    state.counters["items"] = static_cast<double>(h.panel->titlescroll->List()->holder_count());
    state.counters["rss_hall_MB"] = h.rssHall - h.rssBefore;
    // Proof of motion: where the duck is and how far the simulated clock ran.
    state.counters["duck_x"] = h.panel->duck->transform()->rect().anchored_position().x;
    state.counters["sim_s"] = Time::time();
    state.counters["rss_MB"] = resident_megabytes();
}
BENCHMARK(BM_HallListFrameLogic)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_HallListFrameDrawn(benchmark::State& state) {
    OpenHall& h = Hall();
    if (!h.ok) {
        state.SkipWithError("the content is not built");
        return;
    }
    Display& screen = h.Screen();
    for (auto _ : state) {
        h.loop.run_frame();  // draws through the loop's Draw phase
        screen.renderer().finish();
    }
    state.counters["draw_calls"] = static_cast<double>(screen.renderer().stats().draw_calls);
    state.counters["rss_MB"] = resident_megabytes();
    state.counters["rss_with_display_MB"] = resident_megabytes() - h.rssBefore;
    state.SetLabel(screen.renderer().driver_name());
}
BENCHMARK(BM_HallListFrameDrawn)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
