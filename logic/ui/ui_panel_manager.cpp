/*
 * Turns a url into a visible panel in stages. A show request reads the registered attribute and
 * goes through LoadPanel; a panel that is not loaded yet goes on to StartLoad, whose completion
 * puts it under its layer root and then runs the callback that calls ShowPanel. The view manager
 * holds the same panel objects, so a panel dropped from the table here stays alive until that
 * manager's next Update pass has destroyed its scene object. Init has to run before the first
 * load, because it finds the layer roots.
 */
#include "logic/ui/ui_panel_manager.h"

#include <vector>

#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "logic/core/function_expansion.h"
#include "logic/core/global_define.h"
#include "logic/ui/ui_view_manager.h"

namespace Hotfix::Manager {

namespace {

// A null scene and a missing object end the same way: the path is logged and an empty ref comes
// back, so startup goes on and LayerRoot later returns null for that layer.
pelumo::Ref<pelumo::SceneObject> FindGlobal(pelumo::Scene* scene, const char* path) {
    pelumo::SceneObject* o = scene ? scene->find(path) : nullptr;
    if (!o)
        pelumo::Log::error(std::string("UI layer root not found: ") + path);
    return pelumo::Ref<pelumo::SceneObject>(o);
}

}  // namespace

void UIPanelManager::Init() {
    ManagerBaseWithAttr::Init();
    m_UIPanelDic.clear();
    currentPanel.reset();
    topPanel.reset();
    pelumo::Scene* scene = pelumo::Services::get().scene;
    if (!scene)
        scene = pelumo::Scene::current();
    m_uiRoot = FindGlobal(scene, GlobalDefine::UI_ROOT_NAME);
    // The layers are looked up only here, so the root above them has to outlast a scene change.
    if (m_uiRoot)
        m_uiRoot->keep_across_scenes();
    m_defaultCanvas = FindGlobal(scene, GlobalDefine::UI_DEFAULT_CANVAS_NAME);
    m_bannerCanvas = FindGlobal(scene, GlobalDefine::UI_BANNER_CANVAS_NAME);
    m_loadingCanvas = FindGlobal(scene, GlobalDefine::UI_LOADING_CANVAS_NAME);
    m_popupCanvas = FindGlobal(scene, GlobalDefine::UI_POPUP_CANVAS_NAME);
}

void UIPanelManager::Start() {
    ManagerBaseWithAttr::Start();
    // Asked first so that a build without the tutorial gets a warning; ShowPanelByUrl would log an
    // error for the same case.
    if (!GetAtrributeData(kTutorialUrl)) {
        pelumo::Log::warn(
            "the tutorial overlay TutorialPanel is not registered: there is no top panel");
        return;
    }
    ShowPanelByUrl(kTutorialUrl, [this](UI::UIPanel* panel) { OnTopPanelLoad(panel); });
}

bool UIPanelManager::ShowPanelByUrl(const std::string& url, HotCallback<UI::UIPanel*> callback) {
    const AttributeData* reg = GetAtrributeData(url);
    // Null both for an unknown url and for an attribute of another type, so one check below covers
    // the two.
    auto attr = reg ? std::dynamic_pointer_cast<const UI::UIAttribute>(reg->attribute) : nullptr;
    if (!attr) {
        pelumo::Log::error("Unregistered UIPanel, unable to load: " + url);
        return false;
    }
    // The result true means that the request was accepted, not that the panel is on screen. After
    // a failed load the table has no entry, ShowPanel returns null and `callback` receives null.
    LoadPanel(url, attr->depth, attr->isDontDestroyOnLoad, {}, [this, url, callback] {
        std::shared_ptr<UI::UIPanel> panel = ShowPanel(url);
        if (callback)
            callback(panel.get());
    });
    return true;
}

// The callback hands over a raw pointer, so the table is searched for the owner to share. A null
// panel, or one that is no longer the listed one, clears the top panel.
void UIPanelManager::OnTopPanelLoad(UI::UIPanel* panel) {
    auto it = m_UIPanelDic.find(kTutorialUrl);
    topPanel =
        (panel && it != m_UIPanelDic.end() && it->second.get() == panel) ? it->second : nullptr;
}

void UIPanelManager::OnApplicationQuit() {
    ManagerBaseWithAttr::OnApplicationQuit();
    UnLoadAllPanel();
}

std::shared_ptr<UI::UIPanel> UIPanelManager::ShowPanel(const std::string& url) {
    auto it = m_UIPanelDic.find(url);
    if (it == m_UIPanelDic.end()) {
        pelumo::Log::error("UIPanel not loaded:" + url);
        return nullptr;
    }
    it->second->Show();
    currentPanel = it->second;
    return it->second;
}

// Decides when `callback` may run: after the load for a new or unloaded panel, at once for a
// loaded one. `data` and the keep flag are stored only when the panel is created here; for a panel
// already in the table they are ignored.
void UIPanelManager::LoadPanel(const std::string& url, UI::EUIPanelDepth depth,
                               bool isDontDestroyOnLoad, std::any data, HotCallback<> callback) {
    auto it = m_UIPanelDic.find(url);
    if (it == m_UIPanelDic.end()) {
        std::shared_ptr<UI::UIPanel> panel = CreatePanel(url);
        if (panel) {
            panel->data = std::move(data);
            panel->isDontDestroyOnLoad = isDontDestroyOnLoad;
            // Listed before the load starts, so a second request during the load finds this panel
            // and waits instead of creating another, and the completion can find it by url.
            m_UIPanelDic[url] = panel;
            StartLoad(panel, depth, std::move(callback));
            return;
        }
        pelumo::Log::error("UIPanel not exist: " + url);
    } else {
        const std::shared_ptr<UI::UIPanel>& panel = it->second;
        if (panel->isVisible()) {
            pelumo::Log::warn("UIPanel is visible:" + url);
        } else if (!panel->isLoaded()) {
            // Its scene object is not there yet: the request waits for the running load, or
            // starts the load again when the last one failed.
            if (panel->isLoading())
                panel->WhenLoaded(std::move(callback));
            else
                StartLoad(panel, depth, std::move(callback));
            // The callback now belongs to the load; going on would run it before the panel has a
            // scene object.
            return;
        }
    }
    // Reached when the panel is loaded already or could not be created. In the second case a
    // callback that calls ShowPanel finds no entry and gets null, so the requester still hears
    // back.
    if (callback)
        callback();
}

void UIPanelManager::StartLoad(const std::shared_ptr<UI::UIPanel>& panel, UI::EUIPanelDepth depth,
                               HotCallback<> callback) {
    // Held weakly so that a load still under way does not by itself keep an unloaded panel alive.
    std::weak_ptr<UI::UIPanel> weak = panel;
    const std::string url = panel->url();
    panel->Load([this, weak, url, depth, callback] {
        std::shared_ptr<UI::UIPanel> p = weak.lock();
        // `callback` is dropped on this path, whereas after a failed load it still runs.
        if (!p || p->isWillDestroy)
            return;  // unloaded while its template was on the way
        if (p->isLoaded()) {
            // Parented before the callback runs, so the panel is already in its layer when it is
            // shown. The layer is that of the request that started the load.
            FunctionExpansion::SetParentAndResetTrans(p->layoutRect(), LayerRoot(depth));
        } else {
            pelumo::Log::error("异常情况：没有成功加载的尝试移除，需要检查优化");
            auto entry = m_UIPanelDic.find(url);
            // The url may meanwhile belong to a newer panel, so the entry goes only if it still
            // holds this one.
            if (entry != m_UIPanelDic.end() && entry->second == p)
                m_UIPanelDic.erase(entry);
        }
        if (callback)
            callback();
    });
}

std::shared_ptr<UI::UIPanel> UIPanelManager::CreatePanel(const std::string& url) {
    if (!GetAtrributeData(url)) {
        pelumo::Log::error("Unregistered UIPanel, unable to load: " + url);
        return nullptr;
    }
    std::shared_ptr<UI::UIPanel> panel = CreateInstance<UI::UIPanel>(url);
    // From here the view manager updates the panel and later destroys its scene object. Entering
    // it in the panel table is left to LoadPanel.
    if (panel)
        UIViewManager::instance()->AddUIView(panel);
    return panel;
}

// Acts on the panel shown last: after showing A and then B it hides B, and B stays the current
// panel.
void UIPanelManager::HidePanel() {
    if (currentPanel)
        currentPanel->Hide();
}

void UIPanelManager::UnLoadPanel(const std::string& url) {
    auto it = m_UIPanelDic.find(url);
    if (it == m_UIPanelDic.end()) {
        pelumo::Log::warn("UIPanel not exist: " + url);
        return;
    }
    // This copy keeps the panel alive after its entry is erased. Erasing first means that code run
    // by Destroy no longer finds the panel by url.
    const std::shared_ptr<UI::UIPanel> panel = it->second;
    m_UIPanelDic.erase(it);
    panel->Destroy();
    if (topPanel == panel)
        topPanel.reset();
    // An unloaded panel must not live on as the current one (its views would outlive the
    // managers they unhook from when the app quits).
    if (currentPanel == panel)
        currentPanel.reset();
}

void UIPanelManager::UnLoadPanelOnLoadScene() {
    // Collected first because UnLoadPanel erases from the table, which would invalidate the
    // iterator of a loop running over it.
    std::vector<std::string> urls;
    for (const auto& [url, panel] : m_UIPanelDic) {
        if (!panel->isDontDestroyOnLoad)
            urls.push_back(url);
    }
    for (const auto& url : urls) UnLoadPanel(url);
}

void UIPanelManager::UnLoadAllPanel() {
    for (const auto& [url, panel] : m_UIPanelDic) panel->Destroy();
    m_UIPanelDic.clear();
    topPanel.reset();
    currentPanel.reset();
}

UI::UIPanel* UIPanelManager::FindPanel(const std::string& url) const {
    auto it = m_UIPanelDic.find(url);
    return it == m_UIPanelDic.end() ? nullptr : it->second.get();
}

// Null when Init did not find the object for that layer.
pelumo::SceneObject* UIPanelManager::LayerRoot(UI::EUIPanelDepth depth) const {
    switch (depth) {
        case UI::EUIPanelDepth::Loading:
            return m_loadingCanvas.get();
        case UI::EUIPanelDepth::Banner:
            return m_bannerCanvas.get();
        case UI::EUIPanelDepth::Popup:
            return m_popupCanvas.get();
        default:
            return m_defaultCanvas.get();
    }
}

}  // namespace Hotfix::Manager
