// The engine's HTTP client: GET to memory or to a file, form and JSON posts, and reading local
// files by URL ("file:///…" or an absolute path). One worker thread drives every transfer; progress
// and completions reach the caller on the main thread through the MainThreadQueue the client was
// given, so callbacks may touch the scene. Call the client and its request handles from the main
// thread only.
//
//   HttpClient http(loop.queue(), config);
//   auto req = http.get_to_file(url, "cache/a.bundle", [](const HttpResponse& r) { ... },
//                               HttpRequestOptions().on_progress([](const HttpProgress& p) {}));
//   req.cancel();  // nothing of this request runs afterwards, and nothing is left at the target
//
// Destroying the client cancels what is outstanding and joins the worker; no callback of it runs
// after that. The queue must outlive the client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/main_queue.h"
#include "engine/net/http_types.h"

namespace pelumo {

namespace detail {
class HttpEngine;
struct HttpCall;
}  // namespace detail

// A sent request. Copyable; keeps neither the request nor the client alive.
class HttpRequest {
public:
    HttpRequest() = default;
    // Drops the request: none of its callbacks runs from now on, and a download to a file leaves
    // nothing behind. Does nothing once the request is done.
    void cancel();
    // True once the outcome was delivered or the request was cancelled (also for WaitFor).
    bool is_done() const;
    bool cancelled() const;
    std::uint64_t id() const;

private:
    friend class detail::HttpEngine;
    HttpRequest(std::shared_ptr<detail::HttpCall> call, std::weak_ptr<detail::HttpEngine> engine)
        : call_(std::move(call)), engine_(std::move(engine)) {}
    std::shared_ptr<detail::HttpCall> call_;
    std::weak_ptr<detail::HttpEngine> engine_;
};

class HttpClient {
public:
    explicit HttpClient(MainThreadQueue& queue, HttpClientConfig config = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpRequest get(std::string url, HttpDoneFn done, HttpRequestOptions options = {});
    // Downloads the body into `target`: written under a temporary name beside it and renamed
    // into place only on success, so a failed or cancelled download leaves the target untouched.
    HttpRequest get_to_file(std::string url, std::filesystem::path target, HttpDoneFn done,
                            HttpRequestOptions options = {});
    // Fields sent in their order, URL-encoded, as "application/x-www-form-urlencoded".
    HttpRequest post_form(std::string url, const HttpForm& fields, HttpDoneFn done,
                          HttpRequestOptions options = {});
    // `json` sent unchanged as the UTF-8 body, as "application/json".
    HttpRequest post_json(std::string url, std::string json, HttpDoneFn done,
                          HttpRequestOptions options = {});

    const HttpClientConfig& config() const;
    // Requests sent and not yet done.
    std::size_t outstanding() const;

private:
    std::shared_ptr<detail::HttpEngine> engine_;
};

}  // namespace pelumo
