// What the server writes about each request: method, path, status and caller, with the form or
// query fields, where the values of secrets (tokens, verification codes) are masked and phone
// numbers shortened. Request bodies of JSON posts and the Authorization header are never
// written. The lines are formatted and written on the log's own thread, so a request never
// waits for the log.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pelumo::server {

// True for field names whose values must never reach the log.
bool is_secret_field(std::string_view name);

// True for field names that carry a phone number.
bool is_phone_field(std::string_view name);

// "name=value name2=***" for the given fields, secrets replaced by "***" and phone numbers
// (in phone fields, or any value that is one) shortened.
std::string masked_fields(const std::vector<std::pair<std::string, std::string>>& fields);

// True for the loopback addresses 127.0.0.0/8, ::1 and ::ffff:127.x.y.z.
bool is_loopback(std::string_view address);

struct RequestLine {
    std::string method;
    std::string path;
    int status = 0;
    std::string remote;
    // The URL-encoded fields to show: a form post's body, or the query text.
    std::string fields;
};

// "POST /path 200 from 127.0.0.1 phone=138****8000 token=***".
std::string format_request_line(const RequestLine& line);

class RequestLog {
public:
    // At most `max_pending` lines wait; beyond that lines are counted and dropped, and the
    // count is written when the log catches up.
    explicit RequestLog(std::size_t max_pending = 10'000);
    ~RequestLog();  // writes what is pending
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void add(RequestLine line);
    // Returns once every line added before the call is written.
    void flush();

private:
    static constexpr auto kGather = std::chrono::milliseconds(2);
    static constexpr std::size_t kBatch = 512;
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<RequestLine> pending_;
    std::size_t max_pending_;
    std::size_t dropped_ = 0;
    std::size_t added_ = 0;
    std::size_t done_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pelumo::server
