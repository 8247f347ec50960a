// Internal to the HTTP client: the transport its worker thread drives, libcurl's multi interface
// with one easy handle per transfer. It lives in a module of its own (lib/libpelumo-curl.so, see
// curl_http_wire.cpp and engine/core/module_loader.h), which the worker loads when the first
// request comes: libcurl, its TLS library and the thirty-odd libraries behind them are then
// mapped off the main thread, and not at all by a run that makes no request. Only the standard
// library and the client's plain types cross this line, so the module needs nothing of the
// engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/http_call.h"
#include "engine/net/http_types.h"

namespace pelumo::detail {

struct HttpFinished {
    std::shared_ptr<HttpCall> call;
    HttpResponse response;
};

// Used on the worker thread only, except wake().
class HttpWire {
public:
    virtual ~HttpWire() = default;

    // Starts a transfer for `call`; `progress_changed` is called (on the worker) when new
    // progress waits to be delivered. When it cannot start, gives the outcome to deliver instead.
    virtual std::optional<HttpResponse> start(std::shared_ptr<HttpCall> call, HttpRequestPlan plan,
                                              const HttpClientConfig& config,
                                              std::function<void()> progress_changed) = 0;
    // Drops a started transfer: it is never finished, and a download leaves nothing behind.
    virtual void drop(std::uint64_t id) = 0;
    // Drops every transfer (the client shuts down).
    virtual void drop_all() = 0;
    // Moves every transfer on as far as it can go without waiting; gives those that ended.
    // Cancelled transfers that ended are dropped instead.
    virtual std::vector<HttpFinished> perform() = 0;
    // Waits up to `max_ms` for the network, a time-out of a transfer, or wake().
    virtual void wait(int max_ms) = 0;
    // Ends the current or next wait early. Safe from any thread.
    virtual void wake() = 0;
};

// The module's entry: a new transport owned by the caller, or null with `why_not` set when
// libcurl cannot be used.
inline constexpr const char* kCurlModuleName = "libpelumo-curl.so";
inline constexpr const char* kCurlModuleEntry = "pelumo_new_curl_wire";
using NewHttpWireFn = HttpWire* (*)(std::string* why_not);

}  // namespace pelumo::detail
