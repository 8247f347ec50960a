// The two video kinds on the built sample course, their content parts with the video playing:
// "RshzFrame" (the fifth chapter of class 1004, the video started with "Play") and
// "CyjxPlusFrame" (the fifth chapter of class 1003, its second step: the video and the long
// explanation scrolling; "CyjxPlusShort" its first step, whose short explanation stands still).
// "Logic" runs one frame without drawing (the logic, the player taking its next picture, the
// layout); "Drawn" runs it and draws it headless at 1920 x 1080 (waiting for the drawing, no
// read-back). When a video has played through it starts again, so every frame measured is one with
// a video. Needs the built content (build/<preset>/content and builtin-content).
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
#include "engine/video/video_player.h"
#include "logic/assets/loader_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/core/logic_context.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/startup/class_table.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_controller.h"
#include "logic/study/chapters/rshz/rshz_controller.h"
#include "logic/study/class_launch.h"
#include "logic/study/class_study_panel.h"
#include "logic/ui/transition_overlay.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/ui/ui_view_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace pelumo;
using Hotfix::Manager::ClassLaunch;
using Hotfix::Manager::ControllerManager;
using Hotfix::Manager::CyjxPlusController;
using Hotfix::Manager::RSHZController;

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

struct Videos {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    fs::path temp = fs::temp_directory_path() / "pelumo-video-bench";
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

    Videos() {
        Log::set_stderr(false);
        register_controls();
        register_skeleton_components();
        const fs::path out = PELUMO_BINARY_DIR;
        if (!fs::exists(out / "content/catalog.json"))
            return;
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
        Hotfix::Manager::DataManager::instance()->LoadClassTable(
            ReadFile(out / "content/ClassTable.json"));
        launch = ControllerManager::instance()->GetController<ClassLaunch>();
        launch->ShowMessage = [](const std::string&) {};
        ok = true;
    }
    ~Videos() {
        std::error_code ec;
        fs::remove_all(temp, ec);
    }

    std::shared_ptr<VideoPlayer> Player() {
        return Hotfix::Manager::AudioManager::instance()->GetMediaPlayer();
    }
    bool RunUntil(const std::function<bool()>& done, int limit = 100000) {
        for (int i = 0; i < limit && !done(); ++i) loop.run_frame();
        return done();
    }
    // Class `id` with four chapters done, its fifth chosen at `step`, until `shown` holds.
    bool OpenFifth(int id, int step, const std::function<bool()>& shown) {
        launch->Clear();
        std::string chapters = "[";
        for (int i = 0; i < 5; ++i)
            chapters += std::string(i ? "," : "") + R"({"ChType":0,"StarNum":3,"Status":)" +
                        (i < 4 ? "2" : "1") + R"(,"StepIndex":)" +
                        std::to_string(i == 4 ? step : 0) + "}";
        chapters += "]";
        auto* data = Hotfix::Manager::DataManager::instance();
        data->SetLocalPrefs(std::to_string(id) + "_info", "");
        data->UpdateAllClassRecords({{"u", id, 2, 0, chapters}});
        launch->StartClass(id);
        if (!RunUntil([&] { return launch->studyPanel && launch->studyPanel->isVisible(); }))
            return false;
        launch->OnPlayerClickChapter(4);
        return RunUntil(shown);
    }

    RSHZController* Rshz() {
        return ControllerManager::instance()->GetController<RSHZController>();
    }
    CyjxPlusController* Plus() {
        return ControllerManager::instance()->GetController<CyjxPlusController>();
    }
    bool OpenRshz() {
        return OpenFifth(1004, 0, [&] {
            auto* p = Rshz()->GetMainPanel<Hotfix::UI::RshzPanel>();
            return p && p->WaitingForPlay() && Player()->is_prepared();
        });
    }
    bool OpenPlus(int step) {
        return OpenFifth(1003, step, [&] { return Player()->is_playing(); });
    }
    // One frame of kind 2 with its video playing: "Play" again whenever it waits, the step again
    // once its video has played.
    void RshzFrame() {
        auto* p = Rshz()->GetMainPanel<Hotfix::UI::RshzPanel>();
        if (p && !Player()->is_playing()) {
            if (!p->testlock) {
                // The video has played: the step again, straight on to its "Play".
                if (const std::any* step = Rshz()->GetCurrentChData()) {
                    Rshz()->ShowContent(std::any_cast<Hotfix::Data::RshzChData>(*step));
                    Hotfix::Manager::AudioManager::instance()->StopSoundArray(false);
                    Rshz()->OnWaitingPlayVideo();
                }
            }
            if (p->WaitingForPlay() && Player()->is_prepared())
                p->PlayVideo();
        }
        loop.run_frame();
    }
    // One frame of kind 6 with its video playing and its explanation scrolling.
    void PlusFrame() {
        auto* p = Plus()->GetPanel();
        if (p && !p->videoplayinglock)
            p->ClickVoice();
        loop.run_frame();
    }
    void Draw() {
        if (!display) {
            display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
            display->draw_now();
            display->renderer().finish();
        }
    }
};

Videos& Get() {
    static Videos v;
    return v;
}

template <bool Drawn, bool Plus, int Step = 1>
void BM_VideoFrame(benchmark::State& state) {
    Videos& v = Get();
    if (!v.ok || !(Plus ? v.OpenPlus(Step) : v.OpenRshz())) {
        state.SkipWithError("the content is not built or the chapter did not open");
        return;
    }
    if (Drawn)
        v.Draw();
    std::uint64_t pictures = 0;
    for (auto _ : state) {
        const std::uint64_t before = v.Player()->frames_shown();
        Plus ? v.PlusFrame() : v.RshzFrame();
        const std::uint64_t after = v.Player()->frames_shown();
        pictures += after >= before ? after - before : after;
        if (Drawn)
            v.display->renderer().finish();
    }
    state.counters["pictures_per_frame"] =
        static_cast<double>(pictures) / static_cast<double>(state.iterations());
    if (Drawn)
        state.SetLabel(v.display->renderer().driver_name());
}

void BM_RshzFrameLogic(benchmark::State& s) {
    BM_VideoFrame<false, false>(s);
}
void BM_RshzFrameDrawn(benchmark::State& s) {
    BM_VideoFrame<true, false>(s);
}
void BM_CyjxPlusFrameLogic(benchmark::State& s) {
    BM_VideoFrame<false, true>(s);
}
void BM_CyjxPlusFrameDrawn(benchmark::State& s) {
    BM_VideoFrame<true, true>(s);
}
void BM_CyjxPlusShortFrameDrawn(benchmark::State& s) {
    BM_VideoFrame<true, true, 0>(s);
}

#define VIDEO_FRAME(name)               \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(2.0)                  \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)
VIDEO_FRAME(BM_RshzFrameLogic);
VIDEO_FRAME(BM_CyjxPlusFrameLogic);
VIDEO_FRAME(BM_RshzFrameDrawn);
VIDEO_FRAME(BM_CyjxPlusFrameDrawn);
VIDEO_FRAME(BM_CyjxPlusShortFrameDrawn);

}  // namespace
