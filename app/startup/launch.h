// `Launch`: the start-up component of the first scene. It keeps itself across scene changes,
// creates the start screen and forwards the engine's frame calls to the run's `LogicHost`, whose
// hooks the logic fills in once its bootstrap has run (a frame call before that does nothing).
// When the start screen has its content ready it calls PrepareEndAndStart, which starts the
// logic through its entry point and hands the logic's instance to the host, which owns it. The
// host can remove the start screen for the logic; the screen is held weakly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/startup/asset_load_method.h"
#include "app/startup/hot_code_help.h"
#include "engine/assets/asset_handle.h"
#include "engine/core/frame_loop.h"
#include "engine/core/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {
class AssetSystem;
class LogicHost;
class TextAsset;
class Scene;
class Template;
}  // namespace pelumo

class LocalLaunch;

class Launch : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "Launch";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override {
        return pelumo::kPerFrame | pelumo::kLateFrame | pelumo::kFixedFrame;
    }

    // How the logic is started; set on the scene ("hotCodeLoadMethod"), and a configuration
    // that asks for the code module wins.
    AssetLoadMethod HotCodeLoadMethod = AssetLoadMethod::Editor;

    // Starts the logic: the linked bootstrap at once, or (code module) the module's loading.
    // Runs once; a second call is logged and ignored.
    void PrepareEndAndStart();
    bool logic_started() const { return logic_started_; }
    // The start screen while it exists, or null.
    LocalLaunch* LocalLauncher() const { return local_launcher_.get(); }
    // Where the code module and its detached signature are in the content.
    static constexpr std::string_view kModuleAddress = "Assets/HotRes/Code/hotfix.bytes";
    static constexpr std::string_view kModuleSignatureAddress =
        "Assets/HotRes/Code/hotfix.bytes.sig";

    // The first Launch of `scene`, or null.
    static Launch* Find(const pelumo::Scene& scene);
    // The start screen's template load, begun by the program before the window opened so the
    // bundle is read while the graphics start; used instead of a load of its own. Call before
    // the component's start.
    void AdoptStartScreenLoad(pelumo::AssetHandle<pelumo::Template> load) {
        start_screen_template_ = std::move(load);
    }
    // The load the start screen comes from (the built-in pack's "LocalLaunch").
    static pelumo::AssetHandle<pelumo::Template> LoadStartScreen(pelumo::AssetSystem& assets);

    void write(pelumo::TemplateWriter& out) const override;
    void read(pelumo::TemplateReader& in) override;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void late_update() override;
    void fixed_update() override;
    void on_destroy() override;

private:
    void OnStartScreenTemplate(const pelumo::AssetHandle<pelumo::Template>& handle);

    static pelumo::LogicHost* Host();
    void StartLinked();
    // Says why the module is not used and starts the linked logic instead.
    void FallBack(const std::string& cause);
    // Fetches the signature, then the module with the bar following its download; loads it.
    pelumo::Routine LoadHotCodes();
    void OnLoadDll(const pelumo::TextAsset& t, const pelumo::TextAsset& signature);
    void OnHotCodeInitialized();
    void RemoveStartScreen();

    pelumo::AssetHandle<pelumo::Template> start_screen_template_;
    pelumo::Ref<LocalLaunch> local_launcher_;
    pelumo::RoutineHandle load_routine_;
    Tool::HotCodeHelp hot_code_;
    pelumo::FrameLoop::HookId quit_hook_ = 0;
    pelumo::FrameLoop* loop_ = nullptr;
    bool logic_started_ = false;
};
