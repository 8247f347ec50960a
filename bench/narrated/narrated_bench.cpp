// One frame of each narrated chapter kind's content part on the built sample course: the
// chapter is opened from its class's list (class records say the chapters before it are done),
// moved to its second step (a long explanation scrolling along with its narration, the voice
// button and the fox animating), and its frames are run, the narration starting again whenever
// it is over. "...Logic" runs the frame without drawing; "...Drawn" runs it and draws it headless
// at 1920 x 1080 (waiting for the drawing, no read-back). The argument is the class; the kind is
// in the label. Needs the built content (build/<preset>/content and builtin-content).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_system.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/assets/loader_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/core/logic_context.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/startup/class_table.h"
#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/narrated/narrated_panel.h"
#include "logic/study/class_launch.h"
#include "logic/study/class_study_panel.h"
#include "logic/ui/transition_overlay.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/ui/ui_view_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace pelumo;
using Hotfix::Manager::ChapterController;
using Hotfix::Manager::ClassLaunch;
using Hotfix::Manager::ControllerManager;
using Hotfix::UI::NarratedPanel;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class InstantCurtain : public Hotfix::UI::UIPanel, public Hotfix::UI::ITransitionOverlay {
public:
    InstantCurtain() : UIPanel("TransitionPanel") {}
    void StartClose(HotCallback<> end) override {
        Show();
        if (end)
            end();
    }
    void StartOpen(HotCallback<> end) override {
        Hide();
        if (end)
            end();
    }
};

struct Narrated {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Platform> platform;
    std::unique_ptr<SoundPool> pool;
    std::unique_ptr<AssetSystem> builtin;
    std::unique_ptr<AssetSystem> course;
    std::unique_ptr<TweenManager> tweens;
    std::unique_ptr<Display> display;
    ClassLaunch* launch = nullptr;
    bool ok = false;
    // Last, so the logic goes before the engine parts above.
    Hotfix::LogicContext context;

    Narrated() {
        Log::set_stderr(std::getenv("NARR_BENCH_LOG") != nullptr);
        register_controls();
        register_skeleton_components();
        const fs::path out = PELUMO_BINARY_DIR;
        if (!fs::exists(out / "content/catalog.json"))
            return;
        const fs::path temp = fs::temp_directory_path() / "pelumo-narrated-bench";
        fs::remove_all(temp);
        PlatformOptions options;
        options.folders = {(temp / "data").string(), (temp / "cache").string()};
        options.headless = true;
        std::string error;
        platform = Platform::open(options, error);
        SoundPoolOptions sound;
        sound.headless = true;
        pool = std::make_unique<SoundPool>(sound);
        AssetSystemConfig b;
        b.builtin_dir = out / "builtin-content";
        b.cache_dir = temp / "b";
        builtin = std::make_unique<AssetSystem>(b, loop.queue());
        for (const char* name : {"voice_button", "end_stars"}) {
            SkeletonLibrary::global().add(SkeletonData::parse(
                ReadFile(fs::path(PELUMO_SOURCE_DIR) / "content/builtin/skeletons" /
                         (std::string(name) + ".skel.json")),
                name, builtin->sprite_resolver()));
        }
        AssetSystemConfig c;
        c.builtin_dir = out / "content";
        c.cache_dir = temp / "c";
        course = std::make_unique<AssetSystem>(c, loop.queue());
        SceneObject* ui = scene.create_object("UI");
        for (const char* name : {"DefaultCanvas", "BannerCanvas", "LoadingCanvas", "PopupCanvas"}) {
            SceneObject* layer = scene.create_object(name, ui);
            layer->rect().set_anchors({0, 0}, {1, 1});
            layer->rect().set_size_delta({0, 0});
        }
        ui->add_component<Canvas>();
        Services s;
        s.loop = &loop;
        s.scene = &scene;
        s.platform = platform.get();
        s.assets = course.get();
        s.sound = pool.get();
        Services::install(s);
        tweens = std::make_unique<TweenManager>(loop);
        auto& panels = *Hotfix::Manager::UIPanelManager::instance();
        Hotfix::Manager::UIViewManager::instance()->Init();
        panels.Init();
        for (const auto& type : Hotfix::ModuleClasses()) panels.CheckType(type);
        loop.add_hook(FramePhase::Update, [] {
            Hotfix::Manager::LoaderManager::instance()->Update();
            Hotfix::Manager::UIViewManager::instance()->Update();
            Hotfix::Manager::TimeManager::instance()->Update();
            Hotfix::Manager::AudioManager::instance()->Update();
        });
        loop.add_hook(FramePhase::LateUpdate,
                      [] { Hotfix::Manager::UIViewManager::instance()->LateUpdate(); });
        auto curtain = std::make_shared<InstantCurtain>();
        curtain->SetSceneObject(
            scene.create_object("TransitionPanel", scene.find("UI/LoadingCanvas")), nullptr);
        panels.m_UIPanelDic["TransitionPanel"] = curtain;
        auto* data = Hotfix::Manager::DataManager::instance();
        data->LoadClassTable(ReadFile(out / "content/ClassTable.json"));
        launch = ControllerManager::instance()->GetController<ClassLaunch>();
        launch->ShowMessage = [](const std::string&) {};
        ok = true;
    }

    ChapterController* Running() const { return launch->runningChapter; }
    NarratedPanel* Panel() const {
        ChapterController* c = Running();
        return c ? dynamic_cast<NarratedPanel*>(c->mainPanel) : nullptr;
    }
    // Chapter `chapter` of class `id`, at its second step; false when it did not come up.
    bool Open(int id, int chapter, int kind) {
        launch->Clear();
        auto* data = Hotfix::Manager::DataManager::instance();
        // One record per chapter of the class, as its container lists them.
        const auto info = nlohmann::json::parse(
            ReadFile(fs::path(PELUMO_SOURCE_DIR) / "content/course" /
                     ("class_" + std::to_string(id)) / (std::to_string(id) + ".data.json")));
        const int count = static_cast<int>(info["fields"]["ClassCharpterList"].size());
        std::string chapters = "[";
        for (int i = 0; i < count; ++i) {
            chapters += (i ? "," : "") + std::string(R"({"ChType":)") +
                        std::to_string(i == chapter ? kind : 1) + R"(,"StarNum":3,"Status":)" +
                        (i < chapter    ? "2"
                         : i == chapter ? "1"
                                        : "0") +
                        R"(,"StepIndex":0})";
        }
        chapters += "]";
        std::vector<Hotfix::Data::ClassRecord_Net> records;
        for (int c = 1001; c <= 1006; ++c) {
            data->SetLocalPrefs(std::to_string(c) + "_info", "");
            records.push_back({"u", c, 2, 1, c == id ? chapters : ""});
        }
        data->UpdateAllClassRecords(records);
        launch->StartClass(id);
        auto until = [&](auto done) {
            for (int i = 0; i < 100000 && !done(); ++i) loop.run_frame();
            return done();
        };
        if (!until([&] { return launch->studyPanel && launch->studyPanel->isVisible(); }))
            return false;
        for (int i = 0; i < 50; ++i) loop.run_frame();  // the list settles
        launch->OnPlayerClickChapter(chapter);
        if (!until([&] { return Panel() && Panel()->ContentPart->active_in_hierarchy(); }))
            return false;
        Panel()->OnClickForward();
        return Running()->curChapterIndex == 1;
    }
    // One frame; the narration starts again whenever it is over.
    void Frame() {
        NarratedPanel* p = Panel();
        if (p && Hotfix::Manager::AudioManager::instance()->cacheSoundID < 0)
            p->ClickVoice();
        loop.run_frame();
    }
};

Narrated& Get() {
    static Narrated s;
    return s;
}

struct Kind {
    int classID, chapter, kind;
    const char* name;
};
constexpr Kind kKinds[] = {{1005, 1, 7, "JYLJ"},
                           {1004, 1, 10, "KTHD"},
                           {1006, 1, 8, "GYYW"},
                           {1003, 1, 9, "SGJS"},
                           {1002, 1, 3, "CYJX"}};

const Kind* KindOf(int classID) {
    for (const Kind& k : kKinds)
        if (k.classID == classID)
            return &k;
    return nullptr;
}

void BM_NarratedFrameLogic(benchmark::State& state) {
    Narrated& s = Get();
    const Kind* k = KindOf(static_cast<int>(state.range(0)));
    if (!s.ok || !k || !s.Open(k->classID, k->chapter, k->kind)) {
        state.SkipWithError("the content is not built or the chapter did not open");
        return;
    }
    for (auto _ : state) s.Frame();
    state.SetLabel(k->name);
    state.counters["scrolls"] = s.Panel()->ExplainScrolls() ? 1 : 0;
}
BENCHMARK(BM_NarratedFrameLogic)
    ->Arg(1005)
    ->Arg(1004)
    ->Arg(1006)
    ->Arg(1003)
    ->Arg(1002)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_NarratedFrameDrawn(benchmark::State& state) {
    Narrated& s = Get();
    const Kind* k = KindOf(static_cast<int>(state.range(0)));
    if (!s.ok || !k || !s.Open(k->classID, k->chapter, k->kind)) {
        state.SkipWithError("the content is not built or the chapter did not open");
        return;
    }
    if (!s.display) {
        s.display = Display::open(WindowOptions{.headless = true}, s.loop, nullptr);
        s.display->draw_now();
        s.display->renderer().finish();
    }
    for (auto _ : state) {
        s.Frame();  // draws through the loop's Draw phase
        s.display->renderer().finish();
    }
    state.SetLabel(std::string(k->name) + " " + s.display->renderer().driver_name());
    state.counters["draw_calls"] = static_cast<double>(s.display->renderer().stats().draw_calls);
}
BENCHMARK(BM_NarratedFrameDrawn)
    ->Arg(1005)
    ->Arg(1004)
    ->Arg(1006)
    ->Arg(1003)
    ->Arg(1002)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
