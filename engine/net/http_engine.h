// Internal to the HTTP client: the worker thread that drives every transfer on one libcurl multi
// handle, and the main-thread side that keeps each request's callbacks and delivers its progress
// and outcome. Callbacks live only on the main thread; the worker sees the shared HttpCall.
#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/main_queue.h"
#include "engine/net/http_call.h"
#include "engine/net/http_client.h"

namespace pelumo::detail {

class HttpTransfer;

class HttpEngine : public std::enable_shared_from_this<HttpEngine> {
public:
    HttpEngine(MainThreadQueue& queue, HttpClientConfig config);
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // Starts the worker; call once, after the engine is owned by a shared pointer.
    void start();
    // Cancels everything outstanding and joins the worker. Idempotent.
    void shutdown();

    HttpRequest submit(HttpRequestPlan plan, std::filesystem::path target, HttpDoneFn done,
                       HttpProgressFn progress);
    void cancel(const std::shared_ptr<HttpCall>& call);

    const HttpClientConfig& config() const { return config_; }
    std::size_t outstanding() const { return pending_.size(); }

private:
    struct Handlers {
        HttpDoneFn done;
        HttpProgressFn progress;
        std::uint64_t last_received = 0;
    };
    struct Pending {
        std::shared_ptr<HttpCall> call;
        std::shared_ptr<Handlers> handlers;
        std::string log_name;  // "GET <url without query>"
    };

    // Main thread.
    void deliver(const std::shared_ptr<HttpCall>& call, HttpResponse response);
    void deliver_progress(const std::shared_ptr<HttpCall>& call);

    // Worker thread.
    void run();
    void post_completion(const std::shared_ptr<HttpCall>& call, HttpResponse response);
    void start_transfers(std::vector<std::unique_ptr<HttpTransfer>> starting);
    void cancel_transfers(const std::vector<std::uint64_t>& ids);
    void finish_transfers();

    MainThreadQueue& queue_;
    const HttpClientConfig config_;
    const std::string temp_tag_;  // keeps this client's temporary names apart from others'

    // Main thread only.
    std::uint64_t next_id_ = 1;
    std::unordered_map<std::uint64_t, Pending> pending_;
    bool shut_down_ = false;

    // Handed from the main thread to the worker.
    std::mutex mutex_;
    std::vector<std::unique_ptr<HttpTransfer>> incoming_;
    std::vector<std::uint64_t> cancels_;
    bool stopping_ = false;

    // Worker only (the multi handle is also woken from the main thread, which libcurl allows).
    CURLM* multi_ = nullptr;
    std::unordered_map<std::uint64_t, std::unique_ptr<HttpTransfer>> active_;
    std::thread thread_;
};

}  // namespace pelumo::detail
