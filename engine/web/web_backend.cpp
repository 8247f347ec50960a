/*
 * Keeps a pointer to the current backend, which a new backend takes over and gives back when
 * destroyed, and a list of attached views held by weak reference.
 */
#include "engine/web/web_backend.h"

#include "engine/web/web_view.h"

namespace pelumo {

namespace {
WebBackend* g_current = nullptr;
}

WebBackend::WebBackend() : previous_current_(g_current) {
    g_current = this;
}

WebBackend::~WebBackend() {
    if (g_current == this)
        g_current = previous_current_;
}

WebBackend* WebBackend::current() {
    return g_current;
}

std::vector<WebView*> WebBackend::views() const {
    std::vector<WebView*> out;
    for (const Ref<WebView>& v : views_) {
        if (WebView* view = v.get())
            out.push_back(view);
    }
    return out;
}

void WebBackend::add_view(WebView& view) {
    // Dead references are dropped here, since views() is const and only skips them.
    std::erase_if(views_, [](const Ref<WebView>& v) { return !v; });
    views_.push_back(view.ref<WebView>());
}

}  // namespace pelumo
