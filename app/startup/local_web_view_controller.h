// `LocalWebViewController`: the in-app web pages of the start screen, before the logic runs (the
// consent dialog's links). Pages open as they are, in a web view on the built-in "LocalWebPanel"
// with "LocalWebClosePanel"'s close button above it; only the "back" scheme is answered
// ("appscheme" messages are ignored here). Closing clears the view's cache and every cookie.
// One instance, made on first use; it holds only weak references to what it shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/local_web_panel.h"
#include "engine/assets/asset_handle.h"
#include "engine/scene/ref.h"
#include "engine/web/web_view.h"

namespace pelumo {
class Template;
}

class LocalWebViewController {
public:
    static constexpr const char* kNoNetwork = "需要提示网络异常";

    static LocalWebViewController& instance();

    void Init() {}
    void OnlyOpen(const std::string& action);
    void ShowUrl(const std::string& url);
    // Makes the web view when there is none (both panels from their templates), then `callback`.
    void CreateWebView(std::function<void()> callback);
    void PlayerCloseWeb();
    void TryToCloseWebView();

    pelumo::Ref<pelumo::WebView> webview;
    pelumo::Ref<pelumo::SceneObject> webviewObject;
    pelumo::Ref<LocalWebPanel> webP;
    pelumo::Ref<LocalWebClosePanel> webCloseP;

private:
    LocalWebViewController() = default;
    void Build(const pelumo::Template* panel, const pelumo::Template* close_panel,
               const std::function<void()>& callback);
    bool OnShouldClose(pelumo::WebView& view);

    struct Pending {
        pelumo::AssetHandle<pelumo::Template> panel, close;
        std::vector<std::function<void()>> callbacks;
    };
    std::weak_ptr<Pending> pending_;
};
