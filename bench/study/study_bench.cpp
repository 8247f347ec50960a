// The class study on the built sample course. "EnterClass" opens class 1001 on a first visit
// (its container, its chapter containers and shared assets, then its first chapter's assets,
// steps and panel: the guided reading) until the first frame that shows the chapter's start part,
// behind a curtain that covers and reveals at once; the simulated seconds it took are the counter
// "sim_s", the wall time is the benchmark's. The question frames open the class's questions
// chapter (its second) from the chapter list. "QuestionFrameLogic" runs one frame of a running text
// question (voices playing, voice buttons animating) without drawing; "QuestionFrameDrawn" runs the
// frame and draws it headless at 1920 x 1080 (waiting for the drawing, no read-back). Needs the
// built content (build/<preset>/content and builtin-content).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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
#include "logic/study/chapters/qlqs/qlqs_controller.h"
#include "logic/study/chapters/zsyx/zsyx_controller.h"
#include "logic/study/class_launch.h"
#include "logic/ui/transition_overlay.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/ui/ui_view_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace pelumo;
using Hotfix::Manager::ClassLaunch;
using Hotfix::Manager::ControllerManager;
using Hotfix::Manager::QlqsController;
using Hotfix::Manager::ZsyxController;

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

struct Study {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<Platform> platform;
    std::unique_ptr<SoundPool> pool;
    std::unique_ptr<AssetSystem> builtin;
    std::unique_ptr<AssetSystem> course;
    std::unique_ptr<TweenManager> tweens;
    std::unique_ptr<Display> display;
    ClassLaunch* launch = nullptr;
    ZsyxController* zsyx = nullptr;
    QlqsController* qlqs = nullptr;
    bool ok = false;
    // Last, so the logic goes before the engine parts above.
    Hotfix::LogicContext context;

    Study() {
        Log::set_stderr(false);
        register_controls();
        register_skeleton_components();
        const fs::path out = PELUMO_BINARY_DIR;
        if (!fs::exists(out / "content/catalog.json"))
            return;
        const fs::path temp = fs::temp_directory_path() / "pelumo-study-bench";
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
        zsyx = ControllerManager::instance()->GetController<ZsyxController>();
        qlqs = ControllerManager::instance()->GetController<QlqsController>();
        launch->ShowMessage = [](const std::string&) {};
        ok = true;
    }

    bool StartShown() const {
        auto* panel = qlqs->GetMainPanel<Hotfix::UI::QlqsPanel>();
        return panel && panel->StartPart.get() && panel->StartPart->active_in_hierarchy();
    }
    // Class 1001 on a first visit, until its chapter shows the start part; the frames it took.
    int EnterClass() {
        launch->Clear();
        auto* data = Hotfix::Manager::DataManager::instance();
        data->SetLocalPrefs("1001_info", "");
        data->UpdateAllClassRecords({{"u", 1001, 1, 0, ""}});
        launch->StartClass(1001);
        int frames = 0;
        while (!StartShown() && frames < 100000) {
            loop.run_frame();
            ++frames;
        }
        return frames;
    }
    // The text question of the questions chapter, its voices running: the class seen before
    // with its guided reading done, the chapter chosen on the list.
    bool OpenQuestion() {
        launch->Clear();
        auto* data = Hotfix::Manager::DataManager::instance();
        data->SetLocalPrefs("1001_info", "");
        data->UpdateAllClassRecords({{"u", 1001, 2, 1,
                                      R"([{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},)"
                                      R"({"ChType":4,"StarNum":0,"Status":1,"StepIndex":0},)"
                                      R"({"ChType":7,"StarNum":0,"Status":0,"StepIndex":0},)"
                                      R"({"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}])"}});
        launch->StartClass(1001);
        for (int i = 0; i < 100000 && !launch->studyPanel; ++i) loop.run_frame();
        launch->OnPlayerClickChapter(1);
        for (int i = 0; i < 100000; ++i) {
            auto* panel = zsyx->GetMainPanel<Hotfix::UI::ZsyxPanel>();
            if (panel && panel->ContentPart->active_in_hierarchy())
                break;
            loop.run_frame();
        }
        auto* panel = zsyx->GetMainPanel<Hotfix::UI::ZsyxPanel>();
        if (!panel)
            return false;
        panel->OnClickForward();  // to the text question
        return zsyx->curChapterIndex == 1;
    }
    // One frame; the question's voices start again whenever they are over.
    void QuestionFrame() {
        auto* panel = zsyx->GetMainPanel<Hotfix::UI::ZsyxPanel>();
        if (panel && Hotfix::Manager::AudioManager::instance()->cacheSoundID < 0)
            panel->ClickQeustionVoice();
        loop.run_frame();
    }
};

Study& Get() {
    static Study s;
    return s;
}

void BM_EnterClassToStartPart(benchmark::State& state) {
    Study& s = Get();
    if (!s.ok) {
        state.SkipWithError("the content is not built");
        return;
    }
    double frames = 0;
    for (auto _ : state) frames += s.EnterClass();
    state.counters["sim_s"] = frames * 0.02 / static_cast<double>(state.iterations());
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EnterClassToStartPart)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_QuestionFrameLogic(benchmark::State& state) {
    Study& s = Get();
    if (!s.ok || !s.OpenQuestion()) {
        state.SkipWithError("the content is not built or the question did not open");
        return;
    }
    for (auto _ : state) s.QuestionFrame();
    state.counters["step"] = s.zsyx->curChapterIndex;
}
BENCHMARK(BM_QuestionFrameLogic)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_QuestionFrameDrawn(benchmark::State& state) {
    Study& s = Get();
    if (!s.ok || !s.OpenQuestion()) {
        state.SkipWithError("the content is not built or the question did not open");
        return;
    }
    if (!s.display) {
        s.display = Display::open(WindowOptions{.headless = true}, s.loop, nullptr);
        s.display->draw_now();
        s.display->renderer().finish();
    }
    for (auto _ : state) {
        s.QuestionFrame();  // draws through the loop's Draw phase
        s.display->renderer().finish();
    }
    state.counters["draw_calls"] = static_cast<double>(s.display->renderer().stats().draw_calls);
    state.SetLabel(s.display->renderer().driver_name());
}
BENCHMARK(BM_QuestionFrameDrawn)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
