#include "engine/web/web_backend.h"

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

}  // namespace pelumo
