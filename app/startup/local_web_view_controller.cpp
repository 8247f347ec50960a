/*
 * Opens a page in a single shared web view and takes it down again. `ShowUrl` hands its load step
 * to `CreateWebView`, which runs it at once when a view exists, or else waits for both panel
 * templates and lets `Build` make the view first. Requests made during the wait share one
 * `Pending` record. The public references are the only record of what is on screen, so closing has
 * to reset them before a new view can be built.
 */
#include "app/startup/local_web_view_controller.h"

#include "app/startup/local_web_support.h"
#include "app/startup/when_done.h"
#include "engine/assets/asset_system.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

using pelumo::Log;
using pelumo::SceneObject;

namespace {

pelumo::AssetHandle<pelumo::Template> LoadBuiltin(const char* name) {
    auto* assets = pelumo::Services::get().assets;
    if (!assets)
        return {};
    return assets->load_asset<pelumo::Template>(
        pelumo::ResourceLocation{pelumo::AssetSystem::kBuiltinPack, name, {}, {}, {}});
}

// A copy of `t` under the layer root `path`; null (with `missing` logged) without the root.
SceneObject* Place(const pelumo::Template& t, const char* path, const char* missing) {
    pelumo::Scene* scene = pelumo::Services::get().scene;
    SceneObject* parent = scene ? scene->find(path) : nullptr;
    if (!parent) {
        Log::error(missing);
        return nullptr;
    }
    return t.instantiate(*scene, parent);
}

}  // namespace

LocalWebViewController& LocalWebViewController::instance() {
    static LocalWebViewController controller;
    return controller;
}

void LocalWebViewController::OnlyOpen(const std::string& action) {
    if (!local_web::NetworkReachable()) {
        Log::info(kNoNetwork);
        return;
    }
    ShowUrl(action);
}

void LocalWebViewController::ShowUrl(const std::string& url) {
    // The address is captured by copy because the callback may run some frames later, when the
    // caller's string is gone.
    CreateWebView([this, url] {
        Log::info("创建webview 结束");
        pelumo::WebView* view = webview.get();
        if (!view)
            return;
        view->load(url);
        Log::info("尝试加载");
        view->show();
    });
}

void LocalWebViewController::CreateWebView(std::function<void()> callback) {
    if (webview) {
        if (callback)
            callback();
        return;
    }
    // Succeeds only while a waiting routine still holds the record; its callback then joins that
    // wait instead of starting a second load.
    if (auto pending = pending_.lock()) {  // the templates are on their way
        pending->callbacks.push_back(std::move(callback));
        return;
    }
    // The loads belong to the routines that wait for them, never to this long-lived object.
    auto pending = std::make_shared<Pending>();
    pending->panel = LoadBuiltin("LocalWebPanel");
    pending->close = LoadBuiltin("LocalWebClosePanel");
    if (!pending->panel.valid() || !pending->close.valid()) {
        Log::error("LocalWebViewController: the built-in web panels are not available");
        return;
    }
    pending->callbacks.push_back(std::move(callback));
    pending_ = pending;
    // Runs once for each template, and the work is done by the first call that finds both loads
    // over. If the panel ends in frame 3 and the close panel in frame 5, the call in frame 3
    // returns early and the one in frame 5 builds. If both are over by the first call, the second
    // finds the list empty and does nothing.
    auto finish = [this](const std::shared_ptr<Pending>& p) {
        if (!p->panel.is_done() || !p->close.is_done() || p->callbacks.empty())
            return;
        auto callbacks = std::exchange(p->callbacks, {});
        auto panel = p->panel.result();
        auto close = p->close.result();
        // With several callbacks waiting, the first `Build` makes the view and the others find it
        // there and just run theirs, so the last address requested is loaded last.
        for (const auto& cb : callbacks) Build(panel.get(), close.get(), cb);
    };
    pelumo::app::when_done(pending->panel, [pending, finish](const auto&) { finish(pending); });
    pelumo::app::when_done(pending->close, [pending, finish](const auto&) { finish(pending); });
}

// Each part is made only when its reference is empty, so what is still on screen is reused. When
// the rectangle or the view cannot be had it returns early and the callback is not run. A missing
// close panel does not stop the page from opening.
void LocalWebViewController::Build(const pelumo::Template* panel,
                                   const pelumo::Template* close_panel,
                                   const std::function<void()>& callback) {
    if (webview) {
        if (callback)
            callback();
        return;
    }
    if (!webP && panel) {
        if (SceneObject* copy = Place(*panel, "UI/BannerCanvas/", "没有找到BannerCanvas"))
            webP = pelumo::make_ref(copy->get_component<LocalWebPanel>());
    }
    if (!webviewObject) {
        SceneObject* rect = webP ? webP->WebObj() : nullptr;
        if (!rect) {
            Log::error("没有找到物品：TestWeb");
            return;
        }
        webviewObject = rect->ref();
    }
    pelumo::WebView* view = pelumo::WebView::attach(*webviewObject);
    if (!view)
        return;
    local_web::ConfigureWebView(*view, *webviewObject);
    view->on_message_received.add_listener([](pelumo::WebView& v, const pelumo::WebViewMessage& m) {
        local_web::LogMessage(m);
        local_web::HandleBack(v, m);  // "appscheme" is not answered before the logic runs
    });
    view->on_should_close = [this](pelumo::WebView& v) { return OnShouldClose(v); };
    view->on_page_finished.add_listener([](pelumo::WebView&, int status, const std::string& url) {
        local_web::LogPageFinished(status, url);
    });
    // Has to be set before the callback runs, since the one from `ShowUrl` reads `webview` to load
    // and show the page.
    webview = view->ref<pelumo::WebView>();
    if (callback)
        callback();
    if (!webCloseP && close_panel) {
        if (SceneObject* copy = Place(*close_panel, "UI/PopupCanvas/", "没有找到PopupCanvas")) {
            webCloseP = pelumo::make_ref(copy->get_component<LocalWebClosePanel>());
            if (LocalWebClosePanel* p = webCloseP.get())
                p->OnCloseWeb = [this] { PlayerCloseWeb(); };
        }
    }
}

// The clean-up comes first because it reaches the view through `webview`. The reference is dropped
// only if it names the view that is closing.
bool LocalWebViewController::OnShouldClose(pelumo::WebView& view) {
    Log::info("网页尝试关闭");
    TryToCloseWebView();
    if (webview.get() == &view)
        webview = nullptr;
    return true;
}

void LocalWebViewController::TryToCloseWebView() {
    local_web::CleanUpWebView(webview.get());
    if (LocalWebPanel* p = webP.get())
        p->object().destroy();
    webP = nullptr;
}

// Reached from the close button, so it destroys the very panel whose click is being handled;
// `ClickClose` allows for this by calling a copy of its callback. The view is cleaned before its
// reference is cleared, as the clean-up would otherwise find none.
void LocalWebViewController::PlayerCloseWeb() {
    Log::info("网页尝试关闭");
    TryToCloseWebView();
    webview = nullptr;
    if (LocalWebClosePanel* p = webCloseP.get())
        p->object().destroy();
    webCloseP = nullptr;
}
