/*
 * Stateless helpers for a web view's life: its address, setup, logging, back handling and
 * clean-up. The caller owns the order, configuring a view before loading a page and cleaning it up
 * before letting go of it.
 */
#include "app/startup/local_web_support.h"

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/platform.h"
#include "engine/platform/url_opener.h"
#include "engine/runtime/services.h"

namespace local_web {

// Strips every slash at the seam and then adds one: "base//" and "/a/b" give "base/a/b". Two empty
// parts give "/".
std::string JoinPageUrl(std::string_view base, std::string_view path) {
    while (base.ends_with('/')) base.remove_suffix(1);
    while (path.starts_with('/')) path.remove_prefix(1);
    return std::string(base) + "/" + std::string(path);
}

void ConfigureWebView(pelumo::WebView& view, pelumo::SceneObject& rect) {
    view.set_back_button_enabled(true);
    view.set_show_spinner(pelumo::current_platform_kind() != pelumo::PlatformKind::Android);
    view.set_spinner_text("加载中...");
    view.follow(rect);
    view.add_url_scheme("appscheme");
    view.add_url_scheme("back");
}

void LogMessage(const pelumo::WebViewMessage& message) {
    pelumo::Log::info("来自网页：" + pelumo::mask_url_secrets(message.RawMessage));
}

void LogPageFinished(int status, const std::string& url) {
    pelumo::Log::info("页面被打开了");
    pelumo::Log::info("code:" + std::to_string(status));
    pelumo::Log::info("url:" + pelumo::mask_url_secrets(url));
}

// Messages of other schemes are ignored. Hiding leaves the caller's reference to the view set, so
// the same view can be shown again.
void HandleBack(pelumo::WebView& view, const pelumo::WebViewMessage& message) {
    if (message.Scheme != "back")
        return;
    if (view.can_go_back())
        view.go_back();
    else
        view.hide();
}

void CleanUpWebView(pelumo::WebView* view) {
    std::string error;
    // Empties `error` after logging, so that one step's reason is not carried into the next.
    auto report = [&error] {
        pelumo::Log::info("网页关闭的可能错误：" + error);
        error.clear();
    };
    if (!view) {
        error = "没有网页视图";
        report();
    } else {
        if (!view->stop_loading(error))
            report();
        if (!view->clean_cache(error))
            report();
    }
    // Needs no view, so the cookies are cleared even when there was none to clean.
    if (!pelumo::WebView::clear_all_cookies(error))
        report();
}

// Without a platform the network counts as reachable, so pages are still tried.
bool NetworkReachable() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return !platform || platform->device().network_reachable();
}

}  // namespace local_web
