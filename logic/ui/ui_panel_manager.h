// `UIPanelManager`: the panels. It collects the classes tagged with `UIAttribute` (url, layer,
// kept across scenes), keeps the table of panels by url from their creation until they are
// unloaded, and owns the four layer roots below the kept "UI" root. Showing a panel by class
// creates and loads it on first demand, puts it under its layer root with its placement reset and
// shows it on top of that layer; later shows of a panel still in the table cost no load. A show
// request for a panel whose load is still running waits for that load; one whose load failed
// starts the load again. Showing a panel never hides another.
//
//   UIPanelManager::instance()->ShowPanel<LoadingPanel>([](LoadingPanel* p) { p->SetProgress(0);
//   });
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "logic/core/hot_callback.h"
#include "logic/core/manager_base_with_attr.h"
#include "logic/core/type_name.h"
#include "logic/ui/ui_attribute.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::Manager {

class UIPanelManager : public ManagerBaseWithAttr<UIPanelManager, Hotfix::UI::UIAttribute> {
public:
    UIPanelManager() = default;
    void Init() override;
    // Loads and shows the tutorial overlay ("Tutorial"), which becomes the top panel.
    void Start() override;
    void OnApplicationQuit() override;

    // Shows the panel of class T (loading it first when needed), then `callback` with it.
    template <class T>
    void ShowPanel(HotCallback<T*> callback = {}, std::any data = {}) {
        std::string url;
        UI::EUIPanelDepth depth;
        bool keep = false;
        if (!GetUIMessage<T>(url, depth, keep)) {
            pelumo::Log::error("异常的BUG：需要检为什么没有找到相关的界面");
            return;
        }
        LoadPanel(url, depth, keep, std::move(data), [this, url, callback] {
            std::shared_ptr<UI::UIPanel> panel = ShowPanel(url);
            if (callback)
                callback(dynamic_cast<T*>(panel.get()));
        });
    }
    // Shows the panel in the table under `url` and makes it the current panel; null (logged)
    // when the table has none.
    std::shared_ptr<UI::UIPanel> ShowPanel(const std::string& url);
    void LoadPanel(const std::string& url, UI::EUIPanelDepth depth, bool isDontDestroyOnLoad,
                   std::any data, HotCallback<> callback);
    // Shows the panel registered under `url` with its own layer and flag, loading it first when
    // needed, then `callback` with it; false (logged) when no panel class has that url.
    bool ShowPanelByUrl(const std::string& url, HotCallback<UI::UIPanel*> callback = {});
    // A new, listed panel of the class registered under `url`; null (logged) when there is none.
    std::shared_ptr<UI::UIPanel> CreatePanel(const std::string& url);
    void HidePanel();
    template <class T>
    void DestroyPanel() {
        const auto url = GetUrl<T>();
        if (url)
            UnLoadPanel(*url);
    }
    // Destroys the panel (at the view manager's next pass) and drops it from the table now.
    void UnLoadPanel(const std::string& url);
    void UnLoadPanelOnLoadScene();
    void UnLoadAllPanel();

    // The url registered for class T; none (logged) when T is not registered.
    template <class T>
    std::optional<std::string> GetUrl() const {
        const std::string name = DottedName<T>();
        for (const auto& [key, reg] : m_atrributeDataDic) {
            if (reg.type && reg.type->FullName == name)
                return key;
        }
        pelumo::Log::error("Cannot found type(" + Tool::SimpleTypeName<T>() + ")");
        return std::nullopt;
    }
    template <class T>
    bool GetUIMessage(std::string& url, UI::EUIPanelDepth& depth, bool& isDontDestroyOnLoad) const {
        url.clear();
        depth = UI::EUIPanelDepth::Default;
        isDontDestroyOnLoad = false;
        const std::string name = DottedName<T>();
        for (const auto& [key, reg] : m_atrributeDataDic) {
            if (!reg.type || reg.type->FullName != name)
                continue;
            auto attr = std::dynamic_pointer_cast<const UI::UIAttribute>(reg.attribute);
            if (!attr)
                continue;
            url = attr->value;
            depth = attr->depth;
            isDontDestroyOnLoad = attr->isDontDestroyOnLoad;
            return true;
        }
        pelumo::Log::error("Cannot found type(" + Tool::SimpleTypeName<T>() + ")");
        return false;
    }
    // The panel of class T in the table, or null; starts no load.
    template <class T>
    T* GetPanel() const {
        std::string url;
        UI::EUIPanelDepth depth;
        bool keep = false;
        if (!GetUIMessage<T>(url, depth, keep))
            return nullptr;
        auto it = m_UIPanelDic.find(url);
        return it == m_UIPanelDic.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }
    // The panel in the table under `url`, or null.
    UI::UIPanel* FindPanel(const std::string& url) const;
    // The tutorial overlay once it has loaded, else null.
    UI::UIPanel* GetTopPanel() const { return topPanel.get(); }

    pelumo::SceneObject* uiRoot() const { return m_uiRoot.get(); }
    pelumo::SceneObject* defaultCanvas() const { return m_defaultCanvas.get(); }
    pelumo::SceneObject* bannerCanvas() const { return m_bannerCanvas.get(); }
    pelumo::SceneObject* loadingCanvas() const { return m_loadingCanvas.get(); }
    pelumo::SceneObject* popupCanvas() const { return m_popupCanvas.get(); }
    // The layer root of `depth` (Default for anything unknown).
    pelumo::SceneObject* LayerRoot(UI::EUIPanelDepth depth) const;

    std::shared_ptr<UI::UIPanel> currentPanel;
    std::shared_ptr<UI::UIPanel> topPanel;
    std::map<std::string, std::shared_ptr<UI::UIPanel>> m_UIPanelDic;

    static constexpr const char* kTutorialUrl = "Tutorial";

private:
    // The class name as the class table spells it ("Hotfix.UI.LoadingPanel").
    template <class T>
    static std::string DottedName() {
        std::string name = Tool::TypeName<T>();
        for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at))
            name.replace(at, 2, ".");
        return name;
    }
    void StartLoad(const std::shared_ptr<UI::UIPanel>& panel, UI::EUIPanelDepth depth,
                   HotCallback<> callback);
    void OnTopPanelLoad(UI::UIPanel* panel);

    pelumo::Ref<pelumo::SceneObject> m_uiRoot;
    pelumo::Ref<pelumo::SceneObject> m_defaultCanvas;
    pelumo::Ref<pelumo::SceneObject> m_bannerCanvas;
    pelumo::Ref<pelumo::SceneObject> m_loadingCanvas;
    pelumo::Ref<pelumo::SceneObject> m_popupCanvas;
};

}  // namespace Hotfix::Manager
