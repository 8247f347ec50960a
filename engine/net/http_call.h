// Internal to the HTTP client: the state of one request that the main thread and the worker
// share (no callbacks here: those stay on the main thread), and the request as the worker sends it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/net/http_types.h"

namespace pelumo::detail {

struct HttpCall {
    std::uint64_t id = 0;
    std::filesystem::path target;  // a download's destination; empty for a body kept in memory
    std::filesystem::path temp;    // where a download is written until it succeeds
    bool wants_progress = false;

    std::atomic<bool> cancelled{false};  // set on the main thread, read by the worker
    std::atomic<bool> finished{false};   // outcome delivered or cancelled (main thread)

    // Written by the worker, read on the main thread.
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> progress_posted{false};  // a progress delivery waits in the queue

    bool to_file() const { return !target.empty(); }
    // Removes the temporary file of a download that will not be used.
    void discard_temp() const {
        if (temp.empty())
            return;
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
};

struct HttpRequestPlan {
    bool post = false;
    std::string method_name;  // for log lines: "GET", "POST"
    std::string url;          // as given by the caller
    std::string body;         // the posted body
    HttpHeaders headers;      // including the content type of a post
    std::chrono::milliseconds connect_timeout{0};
    std::chrono::milliseconds total_timeout{0};
    std::string refusal;  // when set, nothing is sent: the request fails with this error
};

}  // namespace pelumo::detail
