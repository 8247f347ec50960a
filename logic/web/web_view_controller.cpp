/*
 * Keeps one web view at a time, loads pages into it and turns the messages they send into app
 * actions. Open and OnlyOpen pass an address to ShowUrl, whose load callback waits until
 * CreateWebView and Attach have a view ready. `webview` is the state they share: set means reuse,
 * null means build, so closing has to reset it. Messages travel the other way, through
 * OnMessageReceived into the `Listeners` map, which InitListeners must have filled.
 */
#include "logic/web/web_view_controller.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/url_opener.h"
#include "engine/runtime/services.h"
#include "logic/account/login_ctrl.h"
#include "logic/core/controller_manager.h"
#include "logic/net/net_manager.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/web/web_panel.h"
#include "logic/web/web_view_support.h"

namespace Hotfix::Manager {

namespace {

// Null when the run has no platform. Callers then treat no page as the product's own: Open
// withholds the token and OnMessageReceived drops the message.
const pelumo::AppConfig* Config() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? &platform->config() : nullptr;
}

bool HasKey(const Web::WebParams& params, const std::string& key) {
    for (const auto& [k, v] : params) {
        if (k == key)
            return true;
    }
    return false;
}

}  // namespace

void WebViewController::Init() {
    BaseController::Init();
    InitListeners();
}

void WebViewController::InitListeners() {
    AddListener("openwx", &WebViewController::OpenWx);
    AddListener("tel", &WebViewController::CallPhone);
}

void WebViewController::AddListener(const std::string& path,
                                    HotCallback<const pelumo::WebViewMessage&> callback) {
    auto it = Listeners.find(path);
    // An entry holding an empty callback counts as absent and is overwritten, so a chain does not
    // start with an empty call.
    if (it == Listeners.end() || !it->second) {
        Listeners[path] = std::move(callback);
        return;
    }
    // The old callback is copied into the new closure before the entry is replaced. Adding a, b,
    // then c nests as ((a, b), c), which runs them in the order they were added.
    it->second = [first = it->second,
                  second = std::move(callback)](const pelumo::WebViewMessage& m) {
        first(m);
        if (second)
            second(m);
    };
}

void WebViewController::LoadPage(const std::string& url) {
    if (pelumo::WebView* view = webview.get()) {
        view->load(url);
        std::string error;
        if (!view->clean_cache(error) || !pelumo::WebView::clear_all_cookies(error))
            pelumo::Log::info("网页关闭的可能错误：" + error);
        return;
    }
    Open(url, {});
}

void WebViewController::Open(const std::string& action, Web::WebParams data) {
    if (!Web::NetworkReachable()) {
        pelumo::Log::info(kNoNetwork);
        return;
    }
    auto* net = NetManager::instance();
    const pelumo::AppConfig* config = Config();
    data.emplace_back("uid", net->UserID());
    // Without a configuration, or for an address MaySendToken refuses, the page still opens and
    // "token" is still present, but empty.
    if (config && Web::MaySendToken(action, *config)) {
        data.emplace_back("token", net->GateToken());
    } else {
        data.emplace_back("token", "");
        pelumo::Log::warn("the sign-in token goes only to the product's own pages over HTTPS: " +
                          pelumo::mask_url_secrets(action));
    }
    data.emplace_back("client_version", "1");
    data.emplace_back("package_name", net->PkgName());
    data.emplace_back("channel", "wyx");
    data.emplace_back("isFrom", "appshell");
    // A default only: a scene name supplied by the caller wins.
    if (!HasKey(data, "activeSceneName"))
        data.emplace_back("activeSceneName", "Home");
    const std::string url = Web::BuildPageUrl(action, data);
    pelumo::Log::info("cur URL:" + pelumo::mask_url_secrets(url));
    ShowUrl(Web::EscapeUri(url));
}

void WebViewController::OnlyOpen(const std::string& action) {
    if (!Web::NetworkReachable()) {
        pelumo::Log::info(kNoNetwork);
        return;
    }
    ShowUrl(action);
}

// `url` is captured by value because the callback may run after this call has returned, once the
// panel has loaded. It reads `webview` again at that moment for the same reason.
void WebViewController::ShowUrl(const std::string& url) {
    CreateWebView([this, url] {
        pelumo::Log::info("创建webview 结束");
        pelumo::WebView* view = webview.get();
        if (!view)
            return;
        view->load(url);
        pelumo::Log::info("尝试加载");
        view->show();
    });
}

// With a view already open the callback runs before this returns; otherwise it runs from the
// panel's own callback, or not at all if no view can be made.
void WebViewController::CreateWebView(HotCallback<> callback) {
    if (webview) {
        if (callback)
            callback();
        return;
    }
    UI::UIHelper::ShowPanel<UI::WebPanel>([this, callback](UI::WebPanel* panel) {
        if (webview) {  // a second request while the panel was loading
            if (callback)
                callback();
            return;
        }
        // The panel is asked for its object only while none is held. With neither, the request
        // ends here and its callback is dropped.
        if (!webviewObject && panel && panel->WebObj())
            webviewObject = panel->WebObj()->ref();
        pelumo::SceneObject* rect = webviewObject.get();
        if (!rect) {
            pelumo::Log::error("没有找到物品：TestWeb");
            return;
        }
        Attach(*rect, callback);
    });
    UI::UIHelper::ShowPanel<UI::WebClosePanel>([this](UI::WebClosePanel* panel) {
        if (panel)
            panel->OnCloseWeb = [this] { PlayerCloseWeb(); };
    });
}

// Handlers are connected before the callback starts a load, so the first page's messages and
// finish event are not missed. `webview` must be set before the callback too, since ShowUrl's
// callback does nothing while it is null.
void WebViewController::Attach(pelumo::SceneObject& rect, const HotCallback<>& callback) {
    pelumo::WebView* view = pelumo::WebView::attach(rect);
    if (!view)
        return;
    Web::ConfigureWebView(*view, rect);
    view->on_message_received.add_listener(
        [this](pelumo::WebView& v, const pelumo::WebViewMessage& m) { OnMessageReceived(v, m); });
    view->on_should_close = [this](pelumo::WebView& v) { return OnShouldClose(v); };
    view->on_page_finished.add_listener([](pelumo::WebView&, int status, const std::string& url) {
        Web::LogPageFinished(status, url);
    });
    webview = view->ref<pelumo::WebView>();
    if (callback)
        callback();
}

void WebViewController::OnMessageReceived(pelumo::WebView& view,
                                          const pelumo::WebViewMessage& message) {
    Web::LogMessage(message);
    // "back" is answered before the page check, so it works on foreign pages as well; app actions
    // need a product page.
    if (Web::HandleBack(view, message))
        return;
    if (message.Scheme != Web::kAppScheme)
        return;
    const pelumo::AppConfig* config = Config();
    if (!config || !Web::IsProductPage(view.url(), *config)) {
        pelumo::Log::warn("a page that is not the product's own asked the app for \"" +
                          message.Path + "\"; ignored: " + pelumo::mask_url_secrets(view.url()));
        return;
    }
    auto it = Listeners.find(message.Path);
    if (it != Listeners.end() && it->second) {
        // Runs a copy, because a listener that calls AddListener for its own path would replace
        // the stored callback while it is still executing.
        auto listener = it->second;
        listener(message);
    }
}

bool WebViewController::OnShouldClose(pelumo::WebView& view) {
    pelumo::Log::info("网页尝试关闭");
    TryToCloseWebView();
    // Reset only if the reference still points at the view being closed, so that another view's
    // reference is kept.
    if (webview.get() == &view)
        webview = nullptr;
    return true;
}

// Clean-up comes first because the view is attached to an object of the panel destroyed next.
void WebViewController::TryToCloseWebView() {
    Web::CleanUpWebView(webview.get());
    UIPanelManager::instance()->DestroyPanel<UI::WebPanel>();
}

void WebViewController::PlayerCloseWeb() {
    pelumo::Log::info("网页尝试关闭");
    TryToCloseWebView();
    // Dropped after the clean-up, which reads it, and needed so that the next CreateWebView builds
    // a new view.
    webview = nullptr;
    UIPanelManager::instance()->DestroyPanel<UI::WebClosePanel>();
}

void WebViewController::OpenWx(const pelumo::WebViewMessage&) {
    ControllerManager::instance()->GetController<LoginCtrl>()->TryToCallWx();
}

void WebViewController::CallPhone(const pelumo::WebViewMessage& message) {
    pelumo::Log::info("尝试注销账号");
    auto it = message.Args.find("phone");
    // A missing "phone" becomes an empty string and takes the same check as any other text, so
    // nothing unchecked reaches the dial address.
    const std::string phone = it == message.Args.end() ? std::string() : it->second;
    if (!Web::IsDialableNumber(phone)) {
        pelumo::Log::warn("not a telephone number, no dial prompt: \"" + phone + "\"");
        return;
    }
    pelumo::Platform* platform = pelumo::Services::get().platform;
    if (!platform) {
        pelumo::Log::error("no platform to open the dial prompt with");
        return;
    }
    platform->device().open_url("telprompt://" + phone);
}

}  // namespace Hotfix::Manager
