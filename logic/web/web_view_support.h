// What both web view controllers (the logic's and the start screen's) do alike: set up a new
// view on its rectangle, log page messages and finished pages with secrets masked, answer the
// "back" scheme, clear a view on closing, and test for a network.
#pragma once

#include <string>

#include "engine/web/web_view.h"

namespace Hotfix::Web {

inline constexpr const char* kAppScheme = "appscheme";
inline constexpr const char* kBackScheme = "back";
inline constexpr const char* kSpinnerText = "加载中...";

// The device back key, the spinner (not on Android) with its text, the rectangle to follow, and
// the schemes "appscheme" and "back".
void ConfigureWebView(pelumo::WebView& view, pelumo::SceneObject& rect);

// "来自网页：" and the message, with token values masked.
void LogMessage(const pelumo::WebViewMessage& message);
// "页面被打开了", "code:" with the status, "url:" with the address (token values masked).
void LogPageFinished(int status, const std::string& url);

// Scheme "back": back in the history when possible, else the view hides (and stays loaded).
// True when the message was a "back" message.
bool HandleBack(pelumo::WebView& view, const pelumo::WebViewMessage& message);

// Stops loading, cleans the view's cache and clears every cookie; each failure (no view at all,
// for one) is logged as "网页关闭的可能错误：" with its reason, and the rest goes on.
void CleanUpWebView(pelumo::WebView* view);

// Whether the device has a network at all (true when the run has no platform).
bool NetworkReachable();

}  // namespace Hotfix::Web
