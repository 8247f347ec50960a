#include "engine/core/log.h"
#include "engine/web/web_backend.h"

namespace pelumo {

std::unique_ptr<WebBackend> open_webkit_backend(FrameLoop& loop, std::string& why_not);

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
