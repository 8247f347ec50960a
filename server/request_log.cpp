/*
 * Queues request lines and writes them from one background thread, which also does the masking.
 * add() appends under the mutex, run() swaps the whole queue out and formats it with the mutex
 * free, and flush() waits until the count of written lines reaches the count of added lines it
 * saw. On destruction the queue is emptied before the thread ends.
 */
#include "server/request_log.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/log.h"
#include "server/form.h"
#include "server/phone.h"

namespace pelumo::server {

namespace {

std::string lowered(std::string_view name) {
    std::string lower(name);
    // std::tolower is undefined for negative values, so each byte goes in as an unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

bool is_secret_field(std::string_view name) {
    auto lower = lowered(name);
    static constexpr std::array kSecret = {"token", "code", "password", "secret", "authorization"};
    // A word anywhere in the name is enough, which errs towards masking: "logic_token" matches,
    // and so does "zipcode".
    return std::any_of(kSecret.begin(), kSecret.end(),
                       [&](const char* word) { return lower.find(word) != std::string::npos; });
}

bool is_phone_field(std::string_view name) {
    auto lower = lowered(name);
    return lower.find("phone") != std::string::npos || lower == "userid";
}

std::string masked_fields(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) {
            out += ' ';
        }
        out += name;
        out += '=';
        // The secret test comes first, so a field named "phone_code" becomes *** and not a
        // shortened number.
        if (is_secret_field(name)) {
            out += "***";
        } else if (is_phone_field(name) || is_phone(value)) {
            out += masked_phone(value);
        } else {
            out += value;
        }
    }
    return out;
}

bool is_loopback(std::string_view address) {
    if (address == "::1") {
        return true;
    }
    constexpr std::string_view mapped = "::ffff:";
    if (address.substr(0, mapped.size()) == mapped) {
        address.remove_prefix(mapped.size());
    }
    return address.substr(0, 4) == "127.";
}

std::string format_request_line(const RequestLine& line) {
    std::string text =
        line.method + " " + line.path + " " + std::to_string(line.status) + " from " + line.remote;
    if (!line.fields.empty()) {
        auto fields = parse_form(line.fields);
        text += " ";
        // Text that parse_form() cannot read is given by its size, since without field names
        // nothing in it could be masked.
        text += fields ? masked_fields(*fields)
                       : "(" + std::to_string(line.fields.size()) + " bytes of unreadable fields)";
    }
    return text;
}

// `thread_` is the last member declared, so the mutex, the conditions and the counters exist
// before run() touches them.
RequestLog::RequestLog(std::size_t max_pending)
    : max_pending_(max_pending), thread_([this] { run(); }) {}

RequestLog::~RequestLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // run() returns only with an empty queue, so the join also waits for the last lines.
    thread_.join();
}

void RequestLog::add(RequestLine line) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() >= max_pending_) {
            // A dropped line is not added to `added_`; otherwise flush() would wait for a line
            // that is never written.
            ++dropped_;
            return;
        }
        first = pending_.empty();
        pending_.push_back(std::move(line));
        ++added_;
    }
    // The writer sleeps only on an empty queue, so only the line that ends the emptiness needs to
    // wake it: requests do not pay for a wake-up each.
    if (first) {
        wake_.notify_one();
    }
}

void RequestLog::flush() {
    std::unique_lock lock(mutex_);
    // The target is fixed at the call, so lines added during the wait do not prolong it.
    auto target = added_;
    written_.wait(lock, [&] { return done_ >= target; });
}

void RequestLog::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty() && stopping_) {
            break;
        }
        // Lines of a busy moment are written together: a short wait gathers them, so the writer
        // wakes a few hundred times a second, not once per request.
        wake_.wait_for(lock, kGather, [this] { return stopping_ || pending_.size() >= kBatch; });
        std::deque<RequestLine> batch;
        // The swap leaves `pending_` empty, so the next add() sees itself as the first line and
        // wakes the writer.
        batch.swap(pending_);
        auto dropped = std::exchange(dropped_, 0);
        lock.unlock();
        for (const auto& line : batch) {
            Log::info(format_request_line(line));
        }
        if (dropped > 0) {
            Log::warn(std::to_string(dropped) + " request log lines dropped: the log fell behind");
        }
        lock.lock();
        // Raised only after the batch is written; done earlier, flush() could return with lines
        // still unwritten.
        done_ += batch.size();
        written_.notify_all();
    }
}

}  // namespace pelumo::server
