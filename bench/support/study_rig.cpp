/*
 * Builds a small running app around the built course content: engine parts first, then the layer
 * objects and services, then the managers with their per-frame hooks, and last the class launcher.
 * The order matters, since later steps use what earlier ones made, such as the loop's queue for
 * both asset systems and the layers for the curtain. Afterwards everything moves through the
 * shared loop: a caller starts a class, then runs frames until a condition on the panels holds.
 * The display stays out of this until it is asked for.
 */
#include "bench/support/study_rig.h"

#include <chrono>
#include <system_error>

#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "logic/assets/loader_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/core/time_manager.h"
#include "logic/data/data_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/startup/class_table.h"
#include "logic/study/class_study_panel.h"
#include "logic/ui/transition_overlay.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/ui/ui_view_manager.h"

namespace pelumo::bench {

namespace fs = std::filesystem;

namespace {

// Both calls run the callback before they return, so a transition takes no frames of its own; an
// empty callback is skipped.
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

}  // namespace

StudyRig::StudyRig(const std::string& name, bool log) : temp(fs::temp_directory_path() / name) {
    Log::set_stderr(log);
    register_controls();
    register_skeleton_components();
    const fs::path out = PELUMO_BINARY_DIR;
    // Returning here leaves `ok` false and `launch` and the engine pointers null, so callers test
    // `ok` before anything else.
    if (!fs::exists(out / "content/catalog.json"))
        return;
    // Data and caches left by an earlier run under the same name would otherwise carry over into
    // this one.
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
    // The skeletons are read from the source tree, but their sprites resolve through `builtin`,
    // which must therefore exist first.
    for (const char* skeleton : {"voice_button", "end_stars"}) {
        SkeletonLibrary::global().add(
            SkeletonData::parse(ReadFile(fs::path(PELUMO_SOURCE_DIR) / "content/builtin/skeletons" /
                                         (std::string(skeleton) + ".skel.json")),
                                skeleton, builtin->sprite_resolver()));
    }
    AssetSystemConfig c;
    c.builtin_dir = out / "content";
    c.cache_dir = temp / "c";
    course = std::make_unique<AssetSystem>(c, loop.queue());
    SceneObject* ui = scene.create_object("UI");
    for (const char* layerName :
         {"DefaultCanvas", "BannerCanvas", "LoadingCanvas", "PopupCanvas"}) {
        SceneObject* layer = scene.create_object(layerName, ui);
        // Anchors at opposite corners with a zero size delta make each layer exactly as large as
        // its parent.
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
    // One hook fixes the order within a frame: loader, views, time, then audio.
    loop.add_hook(FramePhase::Update, [] {
        Hotfix::Manager::LoaderManager::instance()->Update();
        Hotfix::Manager::UIViewManager::instance()->Update();
        Hotfix::Manager::TimeManager::instance()->Update();
        Hotfix::Manager::AudioManager::instance()->Update();
    });
    loop.add_hook(FramePhase::LateUpdate,
                  [] { Hotfix::Manager::UIViewManager::instance()->LateUpdate(); });
    auto curtain = std::make_shared<InstantCurtain>();
    curtain->SetSceneObject(scene.create_object("TransitionPanel", scene.find("UI/LoadingCanvas")),
                            nullptr);
    panels.m_UIPanelDic["TransitionPanel"] = curtain;
    Hotfix::Manager::DataManager::instance()->LoadClassTable(
        ReadFile(out / "content/ClassTable.json"));
    launch = Hotfix::Manager::ControllerManager::instance()
                 ->GetController<Hotfix::Manager::ClassLaunch>();
    launch->ShowMessage = [](const std::string&) {};
    // Set last, so true means that every step above was reached.
    ok = true;
}

StudyRig::~StudyRig() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(temp, ec);
}

bool StudyRig::RunUntil(const std::function<bool()>& done) {
    // The deadline is tested only between frames, so a long frame can overrun it. If `done`
    // already holds, no frame runs.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done() && std::chrono::steady_clock::now() < give_up) loop.run_frame();
    return done();
}

bool StudyRig::ShowChapterList(int id) {
    launch->StartClass(id);
    return RunUntil([&] { return launch->studyPanel && launch->studyPanel->isVisible(); });
}

Display& StudyRig::Screen() {
    if (!display) {
        display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
        // The first drawing is finished here, so its one-time costs fall before a caller's timed
        // loop.
        display->draw_now();
        display->renderer().finish();
    }
    return *display;
}

}  // namespace pelumo::bench
