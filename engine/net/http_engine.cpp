#include "engine/net/http_engine.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"
#include "engine/net/http_transfer.h"
#include "engine/net/http_url.h"

namespace pelumo::detail {
namespace {

// Longest the worker waits without being woken; libcurl shortens it to its own time-outs.
constexpr int kMaxPollMs = 1000;

bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

std::string random_tag() {
    std::random_device rd;
    constexpr char digits[] = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 8; ++i) tag += digits[rd() % 16];
    return tag;
}

}  // namespace

HttpEngine::HttpEngine(MainThreadQueue& queue, HttpClientConfig config)
    : queue_(queue), config_(std::move(config)), temp_tag_(random_tag()) {
    if (!curl_ready())
        Log::error("HTTP client: libcurl could not be initialised");
    multi_ = curl_multi_init();
}

HttpEngine::~HttpEngine() {
    shutdown();
    if (multi_)
        curl_multi_cleanup(multi_);
}

void HttpEngine::start() {
    if (!multi_) {
        Log::error("HTTP client: no transfer handle; every request will fail");
        return;
    }
    thread_ = std::thread([this] { run(); });
}

void HttpEngine::shutdown() {
    if (shut_down_)
        return;
    shut_down_ = true;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        curl_multi_wakeup(multi_);
        thread_.join();
    }
    // Completions still waiting in the queue find nothing to deliver; their downloads go.
    for (auto& [id, p] : pending_) {
        p.call->cancelled = true;
        p.call->finished = true;
        p.call->discard_temp();
    }
    auto dropped = std::move(pending_);
    pending_.clear();
    dropped.clear();  // callbacks are destroyed here, on the main thread
    incoming_.clear();
}

HttpRequest HttpEngine::submit(HttpRequestPlan plan, std::filesystem::path target, HttpDoneFn done,
                               HttpProgressFn progress) {
    auto call = std::make_shared<HttpCall>();
    call->id = next_id_++;
    if (!target.empty()) {
        call->target = target;
        call->temp = target;
        call->temp += "." + temp_tag_ + "-" + std::to_string(call->id) + ".part";
    }
    call->wants_progress = static_cast<bool>(progress);

    std::string log_name = plan.method_name + " " + http_url::for_log(plan.url);
    pending_.emplace(
        call->id,
        Pending{call, std::make_shared<Handlers>(Handlers{std::move(done), std::move(progress)}),
                std::move(log_name)});

    std::weak_ptr<HttpEngine> weak = weak_from_this();
    auto notify = [this, weak, call] {
        queue_.post([weak, call] {
            if (auto self = weak.lock())
                self->deliver_progress(call);
        });
    };
    if (!thread_.joinable() && plan.refusal.empty())
        plan.refusal = "HTTP client is not running";
    if (!plan.refusal.empty()) {
        // Reported through the queue like any other outcome, never from inside this call.
        HttpResponse r;
        r.error = std::move(plan.refusal);
        post_completion(call, std::move(r));
    } else {
        auto transfer =
            std::make_unique<HttpTransfer>(call, std::move(plan), config_, std::move(notify));
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }
    return HttpRequest(call, weak);
}

void HttpEngine::cancel(const std::shared_ptr<HttpCall>& call) {
    if (call->finished)
        return;
    call->cancelled = true;
    call->finished = true;
    pending_.erase(call->id);
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            cancels_.push_back(call->id);
        }
        curl_multi_wakeup(multi_);
    }
}

void HttpEngine::deliver(const std::shared_ptr<HttpCall>& call, HttpResponse response) {
    auto it = pending_.find(call->id);
    if (it == pending_.end()) {  // cancelled after the worker had finished
        call->discard_temp();
        return;
    }
    Pending p = std::move(it->second);
    pending_.erase(it);

    if (response.ok() && p.handlers->progress) {
        const std::uint64_t n = call->received.load();
        p.handlers->progress(HttpProgress{n, n, 1.0});
        if (call->cancelled) {  // cancelled from within that progress call
            call->discard_temp();
            return;
        }
    }
    if (response.ok() && call->to_file()) {
        std::error_code ec;
        std::filesystem::rename(call->temp, call->target, ec);
        if (ec) {
            call->discard_temp();
            response.outcome = HttpOutcome::NetworkError;
            response.error =
                "cannot move the download to " + call->target.string() + ": " + ec.message();
        }
    }
    if (response.outcome == HttpOutcome::NetworkError) {
        Log::warn("HTTP " + p.log_name + " failed: " + response.error);
    } else if (response.outcome == HttpOutcome::HttpError) {
        Log::warn("HTTP " + p.log_name + " answered " + std::to_string(response.status));
    }
    call->finished = true;
    if (p.handlers->done)
        p.handlers->done(response);
}

void HttpEngine::deliver_progress(const std::shared_ptr<HttpCall>& call) {
    call->progress_posted = false;  // later progress posts a new delivery
    auto it = pending_.find(call->id);
    if (it == pending_.end())
        return;
    const std::shared_ptr<Handlers> handlers = it->second.handlers;  // survives a cancel inside
    if (!handlers->progress)
        return;
    const std::uint64_t received = call->received.load();
    const std::uint64_t total = call->total.load();
    // Only rising values, and fraction 1 is kept for the completion.
    if (received <= handlers->last_received || (total > 0 && received >= total))
        return;
    handlers->last_received = received;
    const double fraction =
        total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
    handlers->progress(HttpProgress{received, total, fraction});
}

// ---- worker ---------------------------------------------------------------------------------

void HttpEngine::post_completion(const std::shared_ptr<HttpCall>& call, HttpResponse response) {
    queue_.post([weak = weak_from_this(), call, response = std::move(response)]() mutable {
        if (auto self = weak.lock()) {
            self->deliver(call, std::move(response));
        } else {
            call->discard_temp();
        }
    });
}

void HttpEngine::run() {
    while (true) {
        std::vector<std::unique_ptr<HttpTransfer>> starting;
        std::vector<std::uint64_t> cancelling;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            starting.swap(incoming_);
            cancelling.swap(cancels_);
        }
        start_transfers(std::move(starting));
        cancel_transfers(cancelling);
        int running = 0;
        curl_multi_perform(multi_, &running);
        finish_transfers();
        curl_multi_poll(multi_, nullptr, 0, kMaxPollMs, nullptr);
    }
    for (auto& [id, t] : active_) {
        curl_multi_remove_handle(multi_, t->easy());
        t->abandon();
    }
    active_.clear();
}

void HttpEngine::start_transfers(std::vector<std::unique_ptr<HttpTransfer>> starting) {
    for (auto& t : starting) {
        if (t->call()->cancelled)
            continue;
        if (auto failure = t->prepare()) {
            t->abandon();
            post_completion(t->call(), std::move(*failure));
            continue;
        }
        if (curl_multi_add_handle(multi_, t->easy()) != CURLM_OK) {
            t->abandon();
            HttpResponse r;
            r.error = "cannot start the transfer";
            post_completion(t->call(), std::move(r));
            continue;
        }
        const std::uint64_t id = t->call()->id;
        active_.emplace(id, std::move(t));
    }
}

void HttpEngine::cancel_transfers(const std::vector<std::uint64_t>& ids) {
    for (const std::uint64_t id : ids) {
        auto it = active_.find(id);
        if (it == active_.end())
            continue;
        curl_multi_remove_handle(multi_, it->second->easy());
        it->second->abandon();
        active_.erase(it);
    }
}

void HttpEngine::finish_transfers() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL* easy = msg->easy_handle;
        const CURLcode result = msg->data.result;
        HttpTransfer* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        curl_multi_remove_handle(multi_, easy);
        if (!raw)
            continue;
        auto it = active_.find(raw->call()->id);
        if (it == active_.end())
            continue;
        std::unique_ptr<HttpTransfer> t = std::move(it->second);
        active_.erase(it);
        if (t->call()->cancelled) {
            t->abandon();
            continue;
        }
        post_completion(t->call(), t->finish(result));
    }
}

}  // namespace pelumo::detail
