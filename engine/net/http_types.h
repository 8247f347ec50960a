// What an HTTP request is given and what it gives back: the three outcomes, the reply, download
// progress, per-request options and the client's configuration.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelumo {

// Every request that is not cancelled ends with exactly one of these.
enum class HttpOutcome {
    Success,       // a reply with a 2xx status, or a local file that was read
    HttpError,     // a reply with any other status
    NetworkError,  // no usable reply: refused, DNS, time-out, TLS failure, cut off, local I/O
};

const char* to_string(HttpOutcome outcome);

struct HttpHeader {
    std::string name;
    std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// Form fields in the order they are sent.
using HttpForm = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::NetworkError;
    long status = 0;      // the reply's status; 200 for a local file read; 0 when nothing came
    std::string body;     // the reply's body (for a download to a file: only on an HTTP error)
    std::string error;    // empty on success; "HTTP <status>" on an HTTP error; else the cause
    HttpHeaders headers;  // the final reply's headers, in arrival order

    bool ok() const { return outcome == HttpOutcome::Success; }
    // The value of a reply header, compared without regard to case; empty when absent.
    std::string_view header(std::string_view name) const;
};

struct HttpProgress {
    std::uint64_t received = 0;  // body bytes so far
    std::uint64_t total = 0;     // the body's announced length, 0 while unknown
    double fraction = 0.0;       // received / total (0 while unknown); exactly 1 once complete
};

using HttpDoneFn = std::function<void(const HttpResponse&)>;
using HttpProgressFn = std::function<void(const HttpProgress&)>;

struct HttpRequestOptions {
    // Extra request headers, e.g. {"Authorization", "Bearer …"}. Values are never logged.
    HttpHeaders headers;
    // Override the client's time-outs for this request (the total replaces the client's
    // request or download limit).
    std::optional<std::chrono::milliseconds> connect_timeout;
    std::optional<std::chrono::milliseconds> total_timeout;
    // Called on the main thread as the body arrives; values only rise, and a successful request
    // reports fraction 1 just before its completion.
    HttpProgressFn progress;

    // Chained setters: HttpRequestOptions().header("Authorization", "Bearer …").on_progress(f)
    HttpRequestOptions& header(std::string name, std::string value) {
        headers.push_back({std::move(name), std::move(value)});
        return *this;
    }
    HttpRequestOptions& timeouts(std::chrono::milliseconds connect,
                                 std::chrono::milliseconds total) {
        connect_timeout = connect;
        total_timeout = total;
        return *this;
    }
    HttpRequestOptions& on_progress(HttpProgressFn fn) {
        progress = std::move(fn);
        return *this;
    }
};

// What a hostile or broken server cannot make a request cost: memory for a reply kept in
// memory, and time. Every limit that is hit ends the request as a network error naming it.
struct HttpLimits {
    // A reply body kept in memory (every request but a download's file) larger than this fails
    // as soon as its announced length or its bytes so far pass it; 0 means no limit.
    std::uint64_t max_reply_bytes = 64ull * 1024 * 1024;
    // A transfer averaging fewer than `min_rate` bytes a second over `min_rate_window` fails;
    // a window of 0 turns the rule off.
    std::uint64_t min_rate = 1024;
    std::chrono::seconds min_rate_window{30};
    // Limits on the whole of a request kept in memory, and of a download to a file; 0: none.
    std::chrono::milliseconds request_timeout{120000};
    std::chrono::milliseconds download_timeout{30 * 60 * 1000};
};

struct HttpClientConfig {
    // PEM file of the certificate authorities to trust; empty: the system's store. Peers are
    // always verified.
    std::string ca_file;
    std::chrono::milliseconds connect_timeout{10000};  // 0: libcurl's own (300 s)
    HttpLimits limits;
    std::string user_agent = "pelumo";
};

}  // namespace pelumo
