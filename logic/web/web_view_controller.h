// `WebViewController`: the in-app web pages once the logic runs. A page opens in a web view on
// `WebPanel`'s "WebObj", with `WebClosePanel`'s close button above it; opening while a view is
// open loads the new page into it. `Open` adds the signed-in user's parameters to the address
// (the gateway token only toward the two configured hosts, and over HTTPS outside loopback);
// `LoadPage` and `OnlyOpen` add none. Pages of those hosts call into the app through
// "appscheme://PATH?ARGS" (listeners by path: "openwx" asks the host to launch WeChat, "tel"
// opens the dial prompt), and go back or hide through "back://". Closing clears the view's cache
// and every cookie, so pages keep no sign-in state between openings.
#pragma once

#include <map>
#include <string>

#include "engine/scene/ref.h"
#include "engine/web/web_view.h"
#include "logic/core/controller.h"
#include "logic/core/hot_callback.h"
#include "logic/web/web_page_address.h"

namespace Hotfix::Manager {

class WebViewController : public BaseController {
public:
    static constexpr const char* kNoNetwork = "需要提示网络异常";

    void Init() override;
    void InitListeners();
    // Adds `callback` for "appscheme" messages with `path`; a second one runs after the first.
    void AddListener(const std::string& path, HotCallback<const pelumo::WebViewMessage&> callback);

    // Loads `url` into the open view (no parameters added; its cache and cookies are cleared), or
    // opens it with Open(url, {}).
    void LoadPage(const std::string& url);
    // Opens `action` with the caller's parameters followed by the user's.
    void Open(const std::string& action, Web::WebParams data);
    // Opens `action` as it is.
    void OnlyOpen(const std::string& action);
    void ShowUrl(const std::string& url);
    // Makes the web view when there is none (showing both panels), then `callback`.
    void CreateWebView(HotCallback<> callback);
    // The close button: clears and closes the view, and removes the close button.
    void PlayerCloseWeb();
    // Stops and clears the view and destroys the web panel.
    void TryToCloseWebView();

    static void OpenWx(const pelumo::WebViewMessage& message);
    static void CallPhone(const pelumo::WebViewMessage& message);

    std::map<std::string, HotCallback<const pelumo::WebViewMessage&>> Listeners;
    pelumo::Ref<pelumo::WebView> webview;
    pelumo::Ref<pelumo::SceneObject> webviewObject;

private:
    void OnMessageReceived(pelumo::WebView& view, const pelumo::WebViewMessage& message);
    bool OnShouldClose(pelumo::WebView& view);
    void Attach(pelumo::SceneObject& rect, const HotCallback<>& callback);
};

}  // namespace Hotfix::Manager
