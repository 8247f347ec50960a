/*
 * Brings up the start screen, starts the app's logic when the screen asks for it, and passes the
 * update calls on to the logic's host. start() loads the template, OnStartScreenTemplate puts a
 * copy on the canvas and ties its StartGame to PrepareEndAndStart, which starts the linked logic
 * or runs LoadHotCodes to fetch a signed module. If the module cannot be fetched or loaded,
 * FallBack starts the linked logic. Callbacks handed to other objects hold a Ref and test it, as
 * they may run after this component is gone.
 */
#include "app/startup/launch.h"

#include <array>

#include "app/startup/local_launch.h"
#include "app/startup/when_done.h"
#include "engine/assets/asset_system.h"
#include "engine/assets/asset_types.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/runtime/logic_host.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "logic/startup/hotfix_launch.h"

using pelumo::Log;

namespace {
// The order must match AssetLoadMethod, whose values serve as indexes: Editor is 0, StreamingAsset
// is 1.
constexpr std::array<std::string_view, 2> kLoadMethods = {"Editor", "StreamingAsset"};
}

void Launch::write(pelumo::TemplateWriter& out) const {
    out.set_enum("hotCodeLoadMethod", static_cast<int>(HotCodeLoadMethod), kLoadMethods);
}

void Launch::read(pelumo::TemplateReader& in) {
    int method = static_cast<int>(HotCodeLoadMethod);
    in.get_enum("hotCodeLoadMethod", method, kLoadMethods);
    HotCodeLoadMethod = static_cast<AssetLoadMethod>(method);
}

void Launch::awake() {
    // The quit call comes from the frame loop's Quit phase, once per run.
    loop_ = pelumo::Services::get().loop;
    // The loop from the services comes first, the current one is the substitute. It is kept in
    // `loop_` so that on_destroy removes the hook from the same loop.
    if (!loop_)
        loop_ = pelumo::FrameLoop::current();
    if (loop_) {
        // The host is looked up when the hook runs, not captured, so a host set or cleared after
        // awake is respected.
        quit_hook_ = loop_->add_hook(pelumo::FramePhase::Quit, [] {
            if (pelumo::LogicHost* host = Host())
                host->quit();
            // The logic itself is closed by the program that owns the host, after this call.
        });
    }
}

void Launch::start() {
    // This object must survive a scene change, because its update methods are what drive the host.
    object().keep_across_scenes();
    // The configuration can only switch to the module. Any other setting leaves the method read
    // from the template, so StreamingAsset there is not turned back to Editor.
    if (auto* platform = pelumo::Services::get().platform;
        platform && platform->config().code_loading == pelumo::CodeLoading::Module) {
        HotCodeLoadMethod = AssetLoadMethod::StreamingAsset;
    }
    auto* assets = pelumo::Services::get().assets;
    if (!assets) {
        Log::error("没有找到默认的LocalLaunch");
        Log::error("Launch: there is no asset system to load the start screen from");
        return;
    }
    // A handle that is already valid is reused, so the template is not requested twice.
    if (!start_screen_template_.valid())
        start_screen_template_ = LoadStartScreen(*assets);
    pelumo::Ref<Launch> self = ref<Launch>();
    pelumo::app::when_done(start_screen_template_,
                           [self](const pelumo::AssetHandle<pelumo::Template>& h) {
                               if (Launch* launch = self.get())
                                   launch->OnStartScreenTemplate(h);
                           });
}

pelumo::AssetHandle<pelumo::Template> Launch::LoadStartScreen(pelumo::AssetSystem& assets) {
    // From the built-in pack by name, so remote content never replaces the start screen.
    return assets.load_asset<pelumo::Template>(
        pelumo::ResourceLocation{pelumo::AssetSystem::kBuiltinPack, "LocalLaunch", {}, {}, {}});
}

void Launch::OnStartScreenTemplate(const pelumo::AssetHandle<pelumo::Template>& handle) {
    // Whether the screen comes or not, frames are drawn from here on.
    if (pelumo::Display* display = pelumo::Services::get().display)
        display->hold_frames(false);
    auto tmpl = handle.result();
    pelumo::Scene* scene = object().scene();
    pelumo::SceneObject* canvas = scene ? scene->find("UI/DefaultCanvas/") : nullptr;
    // Either one missing ends the start screen here; the extra message tells a failed template
    // from a missing canvas.
    if (!tmpl || !canvas) {
        Log::error("没有找到默认的LocalLaunch");
        if (!tmpl)
            Log::error("Launch: the built-in template LocalLaunch did not load: " + handle.error());
        return;
    }
    pelumo::SceneObject* copy = tmpl->instantiate(*scene, canvas);
    if (copy) {
        copy->set_parent(canvas);
        copy->rect().reset_placement();
    }
    // The copy holds what it shows. This component lives as long as the run, so the template
    // and its pictures are given back now: they go with the screen, not at the end of the run.
    start_screen_template_.release();
    // Null if no copy was made or the copy has no LocalLaunch; both cases end in the error at the
    // bottom.
    LocalLaunch* screen = copy ? copy->get_component<LocalLaunch>() : nullptr;
    local_launcher_ = pelumo::Ref<LocalLaunch>(screen);
    if (pelumo::LogicHost* host = Host(); host && screen) {
        pelumo::Ref<Launch> self = ref<Launch>();
        // Lets the host take the screen down without knowing this class. on_destroy clears it
        // again.
        host->remove_start_screen_action = [self] {
            if (Launch* launch = self.get())
                launch->RemoveStartScreen();
        };
    }
    if (screen) {
        pelumo::Ref<Launch> self = ref<Launch>();
        screen->StartGame = [self] {
            if (Launch* launch = self.get())
                launch->PrepareEndAndStart();
        };
    } else {
        Log::error("Launch: the start screen template has no LocalLaunch component");
    }
}

void Launch::PrepareEndAndStart() {
    // Guards against a second start, for example another tap while the module is still
    // downloading.
    if (logic_started_) {
        Log::warn("Launch: the logic has already been started; ignored");
        return;
    }
    pelumo::LogicHost* host = Host();
    if (!host) {
        Log::error("Launch: no program hosts the logic; the logic does not start");
        return;
    }
    // Set only once a host is found, so an attempt without one can be repeated, and before the
    // routine starts, so the whole download is covered.
    logic_started_ = true;
    if (HotCodeLoadMethod == AssetLoadMethod::StreamingAsset) {
        if (pelumo::FrameLoop* loop = loop_ ? loop_ : pelumo::FrameLoop::current()) {
            // The handle is kept so that on_destroy can stop a download still in progress.
            load_routine_ = loop->routines().start(LoadHotCodes());
            return;
        }
        FallBack("there is no frame loop to fetch it in");
        return;
    }
    StartLinked();
}

void Launch::StartLinked() {
    if (pelumo::LogicHost* host = Host())
        host->adopt(Hotfix::HotfixLaunch::Start(false));
}

// Callers reach this only before any logic has been adopted, so the linked logic never joins a
// module's logic.
void Launch::FallBack(const std::string& cause) {
    Log::error("Launch: the code module is not used: " + cause + "; starting the linked logic");
    StartLinked();
}

// Runs as a coroutine across many frames. The screen may go away between two of them, so it is
// asked for again before each use instead of being kept in a variable.
pelumo::Routine Launch::LoadHotCodes() {
    auto* assets = pelumo::Services::get().assets;
    if (!assets) {
        FallBack("there is no asset system to fetch it with");
        co_return;
    }
    Log::warn("加载热更代码");
    if (LocalLaunch* screen = LocalLauncher())
        screen->UpdateLoadingPercent(0);
    // The signature first: it is small, and the module's own download drives the bar.
    auto sig = assets->load_asset<pelumo::TextAsset>(std::string(kModuleSignatureAddress));
    co_await pelumo::WaitFor{sig};
    // The result and the error text are taken before the handle is released; the shared pointer
    // keeps the signature alive through the module's download.
    std::shared_ptr<pelumo::TextAsset> signature = sig.succeeded() ? sig.result() : nullptr;
    const std::string sig_error = sig.error();
    sig.release();
    if (!signature) {
        FallBack("its signature did not load: " + sig_error);
        co_return;
    }
    auto dll = assets->load_asset<pelumo::TextAsset>(std::string(kModuleAddress));
    // Polls once a frame instead of awaiting the handle, so the progress bar can move. A failed
    // download also counts as done and is told apart below.
    while (!dll.is_done()) {
        if (LocalLaunch* screen = LocalLauncher())
            screen->UpdateLoadingPercent(dll.percent_complete());
        co_await pelumo::NextFrame{};
    }
    // The loop ends without showing the final state, so the bar is filled here.
    if (LocalLaunch* screen = LocalLauncher())
        screen->UpdateLoadingPercent(1);
    std::shared_ptr<pelumo::TextAsset> module = dll.succeeded() ? dll.result() : nullptr;
    const std::string dll_error = dll.error();
    dll.release();
    if (!module) {
        FallBack("it did not download: " + dll_error);
        co_return;
    }
    OnLoadDll(*module, *signature);
}

void Launch::OnLoadDll(const pelumo::TextAsset& t, const pelumo::TextAsset& signature) {
    auto* platform = pelumo::Services::get().platform;
    const std::string key = platform ? platform->config().module_public_key : std::string();
    std::string why;
    // Capturing a plain `this` is enough, as the callback runs inside this call. It runs only on
    // success, so a false result means no logic was started and FallBack may do so.
    if (!hot_code_.LoadHotCodeModule([this] { OnHotCodeInitialized(); }, t.bytes(),
                                     signature.bytes(), key, why))
        FallBack(why);
}

void Launch::OnHotCodeInitialized() {
    pelumo::LogicHost* host = Host();
    if (!host)
        return;
    // The host keeps the module for the rest of the run; the logic it makes goes first.
    host->keep_code(hot_code_.appdomain.module);
    // `start` returns a raw pointer, which the unique_ptr takes over at once. It is passed true
    // here, while the linked logic is started with false.
    host->adopt(std::unique_ptr<pelumo::LogicInstance>(hot_code_.appdomain.entry->start(true)));
}

pelumo::LogicHost* Launch::Host() {
    // Looked up on every call and may be null, so callers test the result.
    return pelumo::Services::get().host;
}

Launch* Launch::Find(const pelumo::Scene& scene) {
    for (pelumo::SceneObject* root : scene.roots())
        if (Launch* launch = root->get_component_in_children<Launch>(true))
            return launch;
    return nullptr;
}

void Launch::RemoveStartScreen() {
    // The screen may already have been destroyed by someone else. Resetting the reference makes a
    // repeated call do nothing.
    if (LocalLaunch* screen = local_launcher_.get())
        screen->object().destroy();
    local_launcher_.reset();
}

void Launch::update() {
    if (pelumo::LogicHost* host = Host())
        host->update();
}

void Launch::late_update() {
    if (pelumo::LogicHost* host = Host())
        host->late_update();
}

void Launch::fixed_update() {
    if (pelumo::LogicHost* host = Host())
        host->fixed_update();
}

void Launch::on_destroy() {
    // The loop may outlive this component, so the hook must go. Zero stands for no hook.
    if (loop_ && quit_hook_)
        loop_->remove_hook(quit_hook_);
    quit_hook_ = 0;
    // Stopped before the members it uses are given up; a routine resumed later would work on a
    // destroyed component.
    load_routine_.stop();
    // Drops only this component's share. A module handed to the host through keep_code stays
    // loaded while the host holds it, and the logic's code with it.
    hot_code_.Dispose();
    if (pelumo::LogicHost* host = Host())
        host->remove_start_screen_action = nullptr;
    start_screen_template_.release();
    // Covers destruction before the template arrived, when OnStartScreenTemplate has not yet let
    // frames through.
    if (pelumo::Display* display = pelumo::Services::get().display)
        display->hold_frames(false);
}
