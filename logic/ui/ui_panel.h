// `UIPanel`: a view that owns a whole screen or overlay. It is registered under its url (its
// template's address) by a `UIAttribute` on its class, created by the panel manager with that url,
// and loads its own template on first demand: the copy becomes its scene object, then Init runs.
// The panel keeps its template's handle and gives it back when the panel itself goes.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_handle.h"
#include "engine/scene/template.h"
#include "logic/core/hot_callback.h"
#include "logic/core/type_info.h"
#include "logic/ui/ui_view.h"

namespace Hotfix::UI {

class UIPanel : public UIView,
                public Hotfix::Manager::HotObject,
                public std::enable_shared_from_this<UIPanel> {
public:
    explicit UIPanel(std::string url) : m_url(std::move(url)) {}
    ~UIPanel() override;

    const std::string& url() const { return m_url; }
    // A payload from whoever first loaded the panel (empty when none).
    std::any data;

    // Shows the panel and moves it to the last place among its siblings (drawn on top).
    void Show() override;
    // Loads the template at url(), makes a copy (no parent), attaches it and calls Init, then
    // `callback`. A failed load logs "Failed to Load:" + url and calls nothing.
    virtual void Load(HotCallback<> callback);

    // Whether a load of the template is running.
    bool isLoading() const { return m_loading; }
    // Runs `step` once the running load has attached the scene object (after the load's own
    // callback); dropped, with a log line, when the load fails.
    void WhenLoaded(HotCallback<> step) { m_whenLoaded.push_back(std::move(step)); }

private:
    void Loaded(const pelumo::AssetHandle<pelumo::Template>& handle, const HotCallback<>& callback);
    void RunWhenLoaded();

    std::string m_url;
    bool m_loading = false;
    pelumo::AssetHandle<pelumo::Template> m_template;
    std::vector<HotCallback<>> m_whenLoaded;
};

}  // namespace Hotfix::UI
