// `Launch`: the start-up component of the first scene. It keeps itself across scene changes,
// creates the start screen and forwards the engine's frame calls to the hooks the logic installs
// once its bootstrap has run. The hooks are empty until then, and a frame call with an empty hook
// does nothing. When the start screen has its content ready it calls PrepareEndAndStart, which
// starts the logic.
#pragma once

#include <functional>
#include <string_view>

#include "app/startup/asset_load_method.h"
#include "engine/assets/asset_handle.h"
#include "engine/core/frame_loop.h"
#include "engine/scene/component.h"

namespace pelumo {
class Template;
}

class LocalLaunch;

class Launch : public pelumo::Component {
public:
    static inline std::function<void()> OnUpdate;
    static inline std::function<void()> OnLateUpdate;
    static inline std::function<void()> OnFixedUpdate;
    static inline std::function<void()> OnApplicationQuitAction;
    // The start-screen component while the start screen exists (not owned), or null.
    static inline LocalLaunch* LocalLauncher = nullptr;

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

    pelumo::AssetHandle<pelumo::Template> start_screen_template_;
    pelumo::FrameLoop::HookId quit_hook_ = 0;
    pelumo::FrameLoop* loop_ = nullptr;
    bool logic_started_ = false;
};
