// Internal to the HTTP client: the worker thread that drives every transfer on the transport
// (libcurl's, loaded from its module by the worker when the first request comes: http_wire.h), and
// the main-thread side that keeps each request's callbacks and delivers its progress and outcome.
// Callbacks live only on the main thread; the worker sees the shared HttpCall. When the module
// cannot be loaded, the failure is logged once and every request fails with it.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/main_queue.h"
#include "engine/net/http_call.h"
#include "engine/net/http_client.h"
#include "engine/net/http_wire.h"

namespace pelumo::detail {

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
    struct Starting {
        std::shared_ptr<HttpCall> call;
        HttpRequestPlan plan;
        std::function<void()> progress_changed;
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
    // Loads the transport; on failure every request waiting and to come fails with the cause.
    bool open_wire();
    void start_transfers(std::vector<Starting> starting);

    // Main thread: wakes the worker if it waits on the transport.
    void wake_worker();

    MainThreadQueue& queue_;
    const HttpClientConfig config_;
    const std::string temp_tag_;  // keeps this client's temporary names apart from others'

    // Main thread only.
    std::uint64_t next_id_ = 1;
    std::unordered_map<std::uint64_t, Pending> pending_;
    bool shut_down_ = false;

    // Handed between the main thread and the worker.
    std::mutex mutex_;
    std::vector<Starting> incoming_;
    std::vector<std::uint64_t> cancels_;
    bool stopping_ = false;
    std::string unavailable_;  // why no request can be sent (the transport did not load)
    // Until the first request, the worker waits here rather than on the transport.
    std::condition_variable first_request_;
    // Made and used by the worker, woken from the main thread, destroyed after the worker ends.
    std::unique_ptr<HttpWire> wire_;
    bool wire_ready_ = false;
    std::thread thread_;
};

}  // namespace pelumo::detail
