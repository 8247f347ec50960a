/*
 * Carries one request through a libcurl easy handle and turns the end of it into an HttpResponse.
 * prepare() sets the handle up and must succeed before the transfer starts; libcurl then calls
 * back into write() with body bytes and into on_progress() with counts. Bytes go to the temporary
 * file or to memory, and a callback that has to stop the transfer records its reason in a member,
 * because libcurl itself only reports a general failure. finish() reads those reasons to choose
 * the outcome, while abandon() is the way out when no outcome is wanted.
 */
#include "engine/net/http_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/net/http_url.h"

namespace pelumo::detail {
namespace {

// Larger than libcurl's default so a fast download needs fewer write calls.
constexpr long kReceiveBufferBytes = 256 * 1024;
// One redirect beyond this makes libcurl end the transfer with an error, which finish() reports as
// a NetworkError.
constexpr long kMaxRedirects = 10;
// A body kept in memory is given room for its announced length up to this much at once.
constexpr curl_off_t kMaxReserveBytes = 256 * 1024 * 1024;

bool is_success_status(long status) {
    return status >= 200 && status < 300;
}

// A header must stay one line with a plain name, whatever its value came from.
bool valid_header(const HttpHeader& h) {
    // A line break in the name or value would start a second header: the value "a\r\nX-B: 1" would
    // send X-B as well. Spaces and colons are refused in the name only.
    if (h.name.empty() || h.name.find_first_of(":\r\n \t") != std::string::npos)
        return false;
    return h.value.find_first_of("\r\n") == std::string::npos;
}

HttpResponse local_failure(std::string error) {
    HttpResponse r;
    r.outcome = HttpOutcome::NetworkError;
    r.error = std::move(error);
    return r;
}

}  // namespace

// The initializer of local_ reads plan_.url after the plan has been moved in, which works because
// plan_ is declared before local_. The configuration is held by reference, so it must outlive the
// transfer.
HttpTransfer::HttpTransfer(std::shared_ptr<HttpCall> call, HttpRequestPlan plan,
                           const HttpClientConfig& config, std::function<void()> progress_changed)
    : call_(std::move(call)),
      plan_(std::move(plan)),
      config_(config),
      progress_changed_(std::move(progress_changed)),
      local_(http_url::is_local(plan_.url)) {}

HttpTransfer::~HttpTransfer() = default;

std::optional<HttpResponse> HttpTransfer::prepare() {
    easy_.reset(curl_easy_init());
    if (!easy_)
        return local_failure("cannot create a transfer");

    curl_slist* list = nullptr;
    for (const auto& h : plan_.headers) {
        if (!valid_header(h))
            return local_failure("invalid request header \"" + h.name + "\"");
        // "Name;" is how libcurl sends a header whose value is empty.
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // Append returns null on failure and leaves the old list intact, so the result is kept
        // apart from list until it is known to be good.
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            curl_slist_free_all(list);
            return local_failure("out of memory");
        }
        list = next;
    }
    if (plan_.post) {
        // Send the body at once rather than waiting for "100 Continue".
        if (curl_slist* next = curl_slist_append(list, "Expect:"))
            list = next;
    }
    // libcurl does not copy the header list, so the member keeps it alive for as long as the
    // transfer runs.
    headers_.reset(list);

    if (call_->to_file()) {
        file_.reset(std::fopen(call_->temp.c_str(), "wb"));
        if (!file_) {
            return local_failure("cannot write " + call_->temp.string() + ": " +
                                 std::strerror(errno));
        }
    }

    CURL* e = easy_.get();
    const std::string url = http_url::to_transfer_url(plan_.url);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Local files may only be read; a redirect never leads to one.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, plan_.post ? "http,https" : "http,https,file");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Transfers run on a worker thread, where libcurl must not use signals for its time-outs.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(plan_.connect_timeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(plan_.total_timeout.count()));
    const HttpLimits& limits = config_.limits;
    // libcurl treats a speed limit of 0 as no rule at all, so a min_rate of 0 is raised to 1: with
    // a window of 30 s, a transfer that stalls completely still fails.
    if (limits.min_rate_window.count() > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT,
                         static_cast<long>(std::max<std::uint64_t>(limits.min_rate, 1)));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(limits.min_rate_window.count()));
    }
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.ca_file.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, config_.ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, config_.user_agent.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_.get());
    if (plan_.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The body is not copied by libcurl; it is read from plan_ during the transfer, so
        // plan_.body must not change until then. The explicit size lets it contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, plan_.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(plan_.body.size()));
    }
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // Progress calls are off by default, and without them on_progress() would not run and a cancel
    // would go unnoticed there.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer_);
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    return std::nullopt;
}

std::size_t HttpTransfer::on_write(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->write(data, size * count);
}

// Publishes the byte counts in the shared call and asks for at most one delivery at a time. The
// condition's order matters: progress_posted is set only when the count changed and progress is
// wanted, and while it stays set further changes just update the counts. The pending delivery can
// then read the newest ones.
int HttpTransfer::on_progress(void* self, curl_off_t dl_total, curl_off_t dl_now, curl_off_t,
                              curl_off_t) {
    auto* t = static_cast<HttpTransfer*>(self);
    HttpCall& call = *t->call_;
    if (call.cancelled.load())
        return 1;  // ends the transfer at once
    const auto now = static_cast<std::uint64_t>(dl_now > 0 ? dl_now : 0);
    call.total.store(static_cast<std::uint64_t>(dl_total > 0 ? dl_total : 0));
    if (call.received.exchange(now) != now && call.wants_progress &&
        !call.progress_posted.exchange(true)) {
        t->progress_changed_();
    }
    return 0;
}

bool HttpTransfer::body_goes_to_file() const {
    if (!file_)
        return false;
    // A file URL has no HTTP status, so the test below would send its contents to memory.
    if (local_)
        return true;
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    // The body of an error reply, such as a 404 page, stays in memory and reaches the caller as
    // the response body instead of filling the download's file.
    return is_success_status(status);
}

std::size_t HttpTransfer::write(const char* data, std::size_t size) {
    if (body_goes_to_file()) {
        if (std::fwrite(data, 1, size, file_.get()) != size) {
            write_error_ = "cannot write " + call_->temp.string() + ": " + std::strerror(errno);
            return 0;  // libcurl ends the transfer with a write error
        }
        return size;
    }
    const std::uint64_t limit = config_.limits.max_reply_bytes;
    if (body_.empty()) {
        // Checked while nothing is stored yet, so an oversized reply is refused before it takes
        // memory. An unknown length is -1 and skips both steps. With no limit and 1 GiB announced,
        // only 256 MiB is reserved and the string grows from there.
        const curl_off_t announced = announced_length();
        if (limit > 0 && announced > 0 && static_cast<std::uint64_t>(announced) > limit) {
            limit_error_ = "the reply announces " + std::to_string(announced) +
                           " bytes, more than the limit of " + std::to_string(limit);
            return 0;  // libcurl ends the transfer with a write error
        }
        if (announced > 0)
            body_.reserve(static_cast<std::size_t>(std::min(announced, kMaxReserveBytes)));
    }
    // Catches replies that announce no length or a wrong one. With a limit of 100 and 90 bytes
    // held, 10 more pass and 11 fail.
    if (limit > 0 && body_.size() + size > limit) {
        limit_error_ = "the reply is larger than the limit of " + std::to_string(limit) + " bytes";
        return 0;
    }
    body_.append(data, size);
    return size;
}

curl_off_t HttpTransfer::announced_length() const {
    curl_off_t length = -1;
    curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

// Buffered bytes may fail to reach the disk only here, for instance when it is full. The flush's
// errno is saved because fclose can overwrite it, and release() keeps the deleter from closing the
// file twice. An earlier write error is kept, being the first cause.
void HttpTransfer::close_file() {
    if (!file_)
        return;
    const bool flushed = std::fflush(file_.get()) == 0;
    const int flush_errno = errno;
    const bool closed = std::fclose(file_.release()) == 0;
    if ((!flushed || !closed) && write_error_.empty()) {
        write_error_ = "cannot write " + call_->temp.string() + ": " +
                       std::strerror(flushed ? errno : flush_errno);
    }
}

HttpResponse HttpTransfer::finish(CURLcode result) {
    HttpResponse r;
    CURL* e = easy_.get();
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
    // Must come before the checks below, since closing can still set write_error_ on a transfer
    // libcurl calls successful.
    close_file();
    // The recorded reasons go before result: both reach libcurl as a plain write error, which
    // would hide the cause.
    if (!limit_error_.empty()) {
        r.outcome = HttpOutcome::NetworkError;
        r.error = limit_error_;
        body_.clear();
    } else if (!write_error_.empty()) {
        r.outcome = HttpOutcome::NetworkError;
        r.error = write_error_;
    } else if (result != CURLE_OK) {
        r.outcome = HttpOutcome::NetworkError;
        r.error = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(result);
    } else if (local_) {
        r.outcome = HttpOutcome::Success;
        r.status = 200;
    } else if (is_success_status(r.status)) {
        r.outcome = HttpOutcome::Success;
    } else {
        r.outcome = HttpOutcome::HttpError;
        r.error = "HTTP " + std::to_string(r.status);
    }
    if (!local_) {
        // Request -1 selects the last request, so headers of redirects on the way are left out.
        for (curl_header* h = nullptr; (h = curl_easy_nextheader(e, CURLH_HEADER, -1, h));) {
            r.headers.push_back({h->name, h->value});
        }
    }
    r.body = std::move(body_);
    if (!r.ok())
        call_->discard_temp();
    return r;
}

void HttpTransfer::abandon() {
    // Closed first, so the file is no longer open when the call discards it.
    file_.reset();
    call_->discard_temp();
}

}  // namespace pelumo::detail
