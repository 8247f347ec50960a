/*
 * Takes a panel from its url to a live copy in the scene. Load requests the template; Loaded
 * checks the result, keeps the handle, attaches a copy and then runs Init, the caller's callback
 * and the queued WhenLoaded steps, in that order. Steps queued during a load are run or dropped
 * with it.
 */
#include "logic/ui/ui_panel.h"

#include "engine/assets/asset_system.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"

namespace Hotfix::UI {

namespace {

pelumo::Scene* CurrentScene() {
    // The scene registered in the services wins; the static current one is the fallback.
    pelumo::Scene* scene = pelumo::Services::get().scene;
    return scene ? scene : pelumo::Scene::current();
}

pelumo::AssetSystem* CurrentAssets() {
    pelumo::AssetSystem* assets = pelumo::Services::get().assets;
    return assets ? assets : pelumo::AssetSystem::current();
}

}  // namespace

UIPanel::~UIPanel() {
    m_template.release();
}

void UIPanel::Show() {
    setVisible(true);
    if (pelumo::SceneObject* t = transform())
        t->set_as_last_sibling();
}

void UIPanel::Load(HotCallback<> callback) {
    pelumo::AssetSystem* assets = CurrentAssets();
    if (!assets) {
        pelumo::Log::info("Failed to Load:" + m_url);
        pelumo::Log::error("no asset system is running: the panel " + m_url + " cannot load");
        return;
    }
    m_loading = true;
    auto handle = assets->load_asset<pelumo::Template>(m_url);
    // A weak reference keeps a pending load from prolonging the panel's life. The panel must be
    // owned by a shared_ptr: otherwise this pointer is empty and the template is released as an
    // orphan.
    std::weak_ptr<UIPanel> weak = weak_from_this();
    handle.on_completed([weak, callback](const pelumo::AssetHandle<pelumo::Template>& h) {
        if (auto self = weak.lock()) {
            self->Loaded(h, callback);
        } else {
            pelumo::AssetHandle<pelumo::Template> orphan = h;
            orphan.release();  // the panel went before its template arrived
        }
    });
}

void UIPanel::Loaded(const pelumo::AssetHandle<pelumo::Template>& handle,
                     const HotCallback<>& callback) {
    // Cleared on success and failure alike, before the callback or a queued step can look at
    // isLoading().
    m_loading = false;
    if (!handle.succeeded() || !handle.result()) {
        pelumo::Log::info("Failed to Load:" + m_url);
        pelumo::AssetHandle<pelumo::Template> failed = handle;
        failed.release();
        if (!m_whenLoaded.empty()) {
            pelumo::Log::warn("show requests for " + m_url + " dropped: its template did not load");
            m_whenLoaded.clear();
        }
        return;
    }
    // A repeated load gives back the earlier template before its handle is overwritten.
    m_template.release();
    m_template = handle;
    pelumo::Scene* scene = CurrentScene();
    pelumo::SceneObject* copy = scene ? handle.result()->instantiate(*scene, nullptr) : nullptr;
    if (!copy) {
        m_whenLoaded.clear();
        return;
    }
    // Attached before Init, because overrides such as TutorialPanel::Init read transform().
    SetSceneObject(copy, nullptr);
    Init();
    if (callback)
        callback();
    RunWhenLoaded();
}

void UIPanel::RunWhenLoaded() {
    // Moved out before the walk, so a step that calls WhenLoaded appends to the emptied member and
    // not to the vector being iterated.
    auto steps = std::move(m_whenLoaded);
    m_whenLoaded.clear();
    for (auto& step : steps) {
        if (step)
            step();
    }
}

}  // namespace Hotfix::UI
