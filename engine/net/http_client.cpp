/*
 * Builds request plans from the caller's arguments and hands them to the engine, which does the
 * sending and the callbacks. The get and post methods go through make_plan, which settles method,
 * headers and time-outs, and then through submit. HttpRequest handles share the call's state but
 * hold the engine weakly, so they stay usable after the client is gone.
 */
#include "engine/net/http_client.h"

#include <algorithm>
#include <cctype>

#include "engine/net/http_engine.h"
#include "engine/net/http_url.h"

namespace pelumo {
namespace {

// The four-iterator form also compares lengths. The casts matter because tolower is undefined for
// negative char values.
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return same_name(h.name, name); });
}

// A GET, or with a content type a POST of `body`.
detail::HttpRequestPlan make_plan(const HttpClientConfig& config, std::string url,
                                  HttpRequestOptions& options, std::string body = {},
                                  const char* content_type = nullptr) {
    // Only the headers are moved out of `options`; callers still read its progress callback and
    // time-outs afterwards.
    detail::HttpRequestPlan plan;
    plan.post = content_type != nullptr;
    plan.method_name = plan.post ? "POST" : "GET";
    plan.url = std::move(url);
    plan.body = std::move(body);
    plan.headers = std::move(options.headers);
    // A content type set by the caller, in any letter case, wins over the default.
    if (plan.post && !has_header(plan.headers, "Content-Type")) {
        plan.headers.push_back({"Content-Type", content_type});
    }
    plan.connect_timeout = options.connect_timeout.value_or(config.connect_timeout);
    plan.total_timeout = options.total_timeout.value_or(config.limits.request_timeout);
    return plan;
}

}  // namespace

const char* to_string(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::Success:
            return "success";
        case HttpOutcome::HttpError:
            return "HTTP error";
        case HttpOutcome::NetworkError:
            return "network error";
    }
    return "?";
}

// The first match wins. The view points into this response, and a missing header looks the same as
// an empty one.
std::string_view HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (same_name(h.name, name))
            return h.value;
    }
    return {};
}

// ---- HttpRequest ----------------------------------------------------------------------------

void HttpRequest::cancel() {
    if (!call_ || call_->finished)
        return;
    // The client may be gone already, and then there is nothing left to cancel.
    if (auto engine = engine_.lock())
        engine->cancel(call_);
}

bool HttpRequest::is_done() const {
    // A default-constructed handle counts as done, so waiting on it ends at once.
    return !call_ || call_->finished;
}
bool HttpRequest::cancelled() const {
    return call_ && call_->cancelled;
}
std::uint64_t HttpRequest::id() const {
    return call_ ? call_->id : 0;
}

// ---- HttpClient -----------------------------------------------------------------------------

HttpClient::HttpClient(MainThreadQueue& queue, HttpClientConfig config)
    : engine_(std::make_shared<detail::HttpEngine>(queue, std::move(config))) {
    // Started only after make_shared returns: the worker uses weak_from_this, which needs an
    // owning shared_ptr.
    engine_->start();
}

HttpClient::~HttpClient() {
    // Called here, not left to the engine's destructor, because a delivery in progress holds a
    // shared_ptr that can keep the engine alive longer.
    engine_->shutdown();
}

const HttpClientConfig& HttpClient::config() const {
    return engine_->config();
}
std::size_t HttpClient::outstanding() const {
    return engine_->outstanding();
}

HttpRequest HttpClient::get(std::string url, HttpDoneFn done, HttpRequestOptions options) {
    auto plan = make_plan(config(), std::move(url), options);
    return engine_->submit(std::move(plan), {}, std::move(done), std::move(options.progress));
}

HttpRequest HttpClient::get_to_file(std::string url, std::filesystem::path target, HttpDoneFn done,
                                    HttpRequestOptions options) {
    auto plan = make_plan(config(), std::move(url), options);
    // make_plan has filled in the limit for ordinary requests; a download without its own time-out
    // gets the download limit instead.
    if (!options.total_timeout)
        plan.total_timeout = config().limits.download_timeout;
    // The engine takes an empty target to mean a body kept in memory, so it has to be refused
    // here. The caller learns of it through `done`.
    if (target.empty())
        plan.refusal = "no file to download to";
    return engine_->submit(std::move(plan), std::move(target), std::move(done),
                           std::move(options.progress));
}

HttpRequest HttpClient::post_form(std::string url, const HttpForm& fields, HttpDoneFn done,
                                  HttpRequestOptions options) {
    auto plan = make_plan(config(), std::move(url), options, http_url::encode_form(fields),
                          "application/x-www-form-urlencoded");
    return engine_->submit(std::move(plan), {}, std::move(done), std::move(options.progress));
}

HttpRequest HttpClient::post_json(std::string url, std::string json, HttpDoneFn done,
                                  HttpRequestOptions options) {
    auto plan = make_plan(config(), std::move(url), options, std::move(json), "application/json");
    return engine_->submit(std::move(plan), {}, std::move(done), std::move(options.progress));
}

}  // namespace pelumo
