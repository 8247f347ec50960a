// What the start screen's web view does like the logic's, kept here because the start screen
// runs before (and without) the logic: the page address below a base, setting up a new view,
// logging page messages and finished pages with token values masked, the "back" scheme,
// clearing a view on closing and the network test.
#pragma once

#include <string>
#include <string_view>

#include "engine/web/web_view.h"

namespace local_web {

// `base` and `path` joined with exactly one "/".
std::string JoinPageUrl(std::string_view base, std::string_view path);
// The device back key, the spinner (not on Android) with "加载中...", the rectangle to follow,
// and the schemes "appscheme" and "back".
void ConfigureWebView(pelumo::WebView& view, pelumo::SceneObject& rect);
void LogMessage(const pelumo::WebViewMessage& message);
void LogPageFinished(int status, const std::string& url);
// "back": back in the history when possible, else the view hides (it stays loaded).
void HandleBack(pelumo::WebView& view, const pelumo::WebViewMessage& message);
// Stops loading, cleans the cache, clears every cookie; each failure is logged as
// "网页关闭的可能错误：" with its reason and the rest goes on.
void CleanUpWebView(pelumo::WebView* view);
bool NetworkReachable();

}  // namespace local_web
