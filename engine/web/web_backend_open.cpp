// Choosing the web backend: WebKitGTK when a display is set and its module (libpelumo-webkit.so,
// see engine/core/module_loader.h) loads and starts, else the null backend. A run without a
// display never maps WebKit and the libraries it pulls in. Sanitized builds link the backend in
// instead (LeakSanitizer cannot scan the thread-local storage of loaded libraries).
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/module_loader.h"
#include "engine/web/web_backend.h"

namespace pelumo {

namespace {

using OpenEntry = WebBackend* (*)(FrameLoop*, std::string*);

}  // namespace

#ifdef PELUMO_WEBKIT_LINKED
extern "C" WebBackend* pelumo_open_webkit_backend(FrameLoop* loop, std::string* why_not);
#endif

namespace {

std::unique_ptr<WebBackend> open_webkit_backend(FrameLoop& loop, std::string& why_not) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        why_not = "no display is set (DISPLAY, WAYLAND_DISPLAY)";
        return nullptr;
    }
#ifdef PELUMO_WEBKIT_LINKED
    return std::unique_ptr<WebBackend>(pelumo_open_webkit_backend(&loop, &why_not));
#else
    auto entry = reinterpret_cast<OpenEntry>(
        module_entry("libpelumo-webkit.so", "pelumo_open_webkit_backend", why_not));
    if (!entry)
        return nullptr;
    return std::unique_ptr<WebBackend>(entry(&loop, &why_not));
#endif
}

}  // namespace

std::unique_ptr<WebBackend> WebBackend::open(FrameLoop& loop) {
    std::string why_not;
    if (auto webkit = open_webkit_backend(loop, why_not)) {
        Log::info("web view: WebKitGTK");
        return webkit;
    }
    Log::warn("web view: " + why_not + "; web pages load nothing and show nothing in this run");
    return open_null();
}

}  // namespace pelumo
