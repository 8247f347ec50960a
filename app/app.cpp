#include "app/app.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/automation/runner.h"
#include "app/automation/script.h"
#include "app/cli/microphone_input.h"
#include "app/sample/sample_scene.h"
#include "app/sample/sample_scene_controller.h"
#include "app/startup/launch.h"
#include "app/startup/start_scene.h"
#include "app/startup/startup_components.h"
#include "engine/assets/asset_system.h"
#include "engine/audio/microphone.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/net/http_client.h"
#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/render/graphics_driver_leaks.h"
#include "engine/runtime/android_bridge.h"
#include "engine/runtime/logic_host.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/controls.h"
#include "engine/ui/text_input.h"
#include "engine/web/web_backend.h"

namespace pelumo::app {
namespace {

// The built-in content pack sits beside the program: <prefix>/bin/pelumo and
// <prefix>/builtin-content/.
std::filesystem::path builtin_content_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path().parent_path() / "builtin-content";
}

HttpLimits transfer_limits(const AppConfig& config) {
    HttpLimits limits;
    limits.max_reply_bytes = config.max_reply_bytes;
    limits.min_rate = config.min_transfer_rate;
    limits.min_rate_window = std::chrono::seconds(config.transfer_rate_window);
    limits.request_timeout = std::chrono::seconds(config.request_time_limit);
    limits.download_timeout = std::chrono::seconds(config.download_time_limit);
    return limits;
}

}  // namespace

struct App::Parts {
    Options options;
    std::shared_ptr<FileSink> log_file;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Input> input;
    std::unique_ptr<EventSystem> events;
    std::unique_ptr<Display> display;
    std::unique_ptr<SoundPool> sound;
    std::unique_ptr<Microphone> microphone;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AssetSystem> assets;
    std::unique_ptr<TweenManager> tweens;
    std::unique_ptr<LogicHost> host;
    std::unique_ptr<WebBackend> web;

    ~Parts() {
        // Users go before what they use: the logic first (it holds panels over the scene, asset
        // handles, requests and sounds), then the scene before the assets and the loop it is
        // hooked into, the network before the loop's queue; the log file last.
        if (host)
            host->close();
        Services::clear();
        events.reset();
        display.reset();
        tweens.reset();
        scene.reset();
        web.reset();  // after the scene: its web views go first
        assets.reset();
        http.reset();
        microphone.reset();
        sound.reset();
        loop.reset();
        // The host last: it keeps a loaded code module until nothing made by it is left.
        host.reset();
        if (log_file)
            Log::remove_sink(log_file);
    }
};

std::unique_ptr<App> App::create(const Options& options, std::string& error) {
    auto p = std::make_unique<Parts>();
    p->options = options;
    if (!options.log_file.empty()) {
        p->log_file = std::make_shared<FileSink>(options.log_file);
        if (!p->log_file->ok()) {
            error = "cannot write the log file " + options.log_file;
            return nullptr;
        }
        Log::add_sink(p->log_file);
    }
    if (options.headless) {
        // No display and no sound device: offscreen drawing and the dummy audio driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    p->loop = std::make_unique<FrameLoop>(options.fixed_dt);

    PlatformOptions po;
    po.folders = {options.data_dir, options.cache_dir};
    po.config = {options.config_file, options.server, options.ca_file, options.code_loading,
                 options.module_key};
    po.headless = options.headless;
    p->platform = Platform::open(po, error);
    if (!p->platform)
        return nullptr;
    FrameLoop* loop = p->loop.get();
    p->platform->device().set_quit_handler([loop] { loop->request_quit(); });

    const AppConfig& config = p->platform->config();
    SoundPoolOptions sound;
    sound.headless = options.headless;
    const MicrophoneOptions microphone = microphone_options(options, sound);
    p->sound = std::make_unique<SoundPool>(sound);
    p->microphone = std::make_unique<Microphone>(microphone, p->loop.get());
    HttpClientConfig http;
    http.ca_file = config.ca_file;
    http.limits = transfer_limits(config);
    p->http = std::make_unique<HttpClient>(p->loop->queue(), http);
    AssetSystemConfig assets;
    assets.builtin_dir = builtin_content_dir();
    assets.remote_catalog_url = config.catalog_url;
    assets.cache_dir = p->platform->folders().data / "content";
    assets.ca_file = config.ca_file;
    assets.limits = http.limits;
    p->assets = std::make_unique<AssetSystem>(assets, p->loop->queue());

    register_controls();
    register_sample_components();
    register_startup_components();
    // With the component types known, the start screen's template is read and its pictures decoded
    // on the worker threads while the window and the renderer open, which takes the longest part of
    // a start.
    AssetHandle<Template> start_screen;
    if (!options.sample_scene) {
        start_screen = Launch::LoadStartScreen(*p->assets);
        // Reading the small built-in bundle takes a moment; its completion is taken at once so
        // the pictures' decoding (the long part) is under way before the window opens.
        for (int hop = 0; hop < 4 && p->loop->queue().wait_for_post(std::chrono::milliseconds(1));
             ++hop)
            p->loop->queue().drain();
    }

    p->tweens = std::make_unique<TweenManager>(*p->loop);
    p->scene = std::make_unique<Scene>(p->loop.get());
    p->input = std::make_unique<Input>();
    // The display's Poll hook feeds input, so it comes before the event system's.
    WindowOptions window;
    window.headless = options.headless;
    window.fullscreen = options.fullscreen;
    p->display = Display::open(window, *p->loop, p->input.get());
    if (!p->display) {
        error = "no window or renderer could be opened (see the log)";
        return nullptr;
    }
    keep_graphics_drivers_loaded();
    p->web = WebBackend::open(*p->loop);
    p->events = std::make_unique<EventSystem>(*p->scene, *p->input, p->loop.get());
    p->host = std::make_unique<LogicHost>();
    Services::install({p->loop.get(), p->scene.get(), p->input.get(), p->events.get(),
                       p->platform.get(), p->assets.get(), p->http.get(), p->sound.get(),
                       p->display.get(), p->host.get(), p->microphone.get()});

    // The start screen's scene, or the sample scene when asked for.
    auto first = options.sample_scene ? Template::parse(kSampleSceneJson, "SampleScene")
                                      : Template::parse(kStartSceneJson, "StartScene");
    if (!first || p->scene->load(*first).empty()) {
        error = "the first scene does not build (see the log)";
        return nullptr;
    }
    if (start_screen.valid()) {
        // Until the start screen is there a frame would show only the clear colour.
        if (Launch* launch = Launch::Find(*p->scene)) {
            launch->AdoptStartScreenLoad(std::move(start_screen));
            p->display->hold_frames(true);
        }
    }
    return std::unique_ptr<App>(new App(std::move(p)));
}

App::App(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
App::~App() = default;

int App::run() {
    auto& p = *parts_;
    if (p.options.script.empty()) {
        p.loop->run();
        return 0;
    }
    automation::RunnerHooks hooks;
    Display* display = p.display.get();
    hooks.screenshot = [display](const std::string& file) -> std::string {
        std::error_code ec;
        const auto parent = std::filesystem::path(file).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        if (!display->screenshot(file))
            return "cannot write the screenshot " + file;
        return {};
    };
    Scene* scene = p.scene.get();
    hooks.host_message = [scene](const std::string& method, const std::string& text) {
        return AndroidBridge::Deliver(*scene, method, text);
    };
    hooks.close_window = [display]() -> std::string {
        display->window().push_close_request();
        return {};
    };
    Platform* platform = p.platform.get();
    hooks.set_network = [platform](bool on) -> std::string {
        platform->device().set_network_switched_off(!on);
        Log::info(on ? "network: on" : "network: off");
        return {};
    };
    hooks.type_text = [](SceneObject& o, const std::string& text) -> std::string {
        auto* input = o.get_component<TextInput>();
        if (!input)
            return o.path() + " is not a text input";
        if (!input->interactable())
            return o.path() + " is not interactable";
        input->focus();
        input->set_text(text);
        return {};
    };
    automation::Runner runner(*p.loop, *p.scene, *p.input, *p.events, std::move(hooks), std::cout);
    int rc = 0;
    if (p.options.script == "-") {
        rc = runner.run_stream(std::cin);
    } else {
        std::string error;
        auto script = automation::read_script_file(p.options.script, error);
        if (!script) {
            std::cerr << error << std::endl;
            return 1;
        }
        rc = runner.run(*script);
    }
    p.loop->run_quit_hooks();
    return rc;
}

}  // namespace pelumo::app
