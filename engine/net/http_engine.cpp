/*
 * Passes requests from the main thread to one worker and brings outcomes back through the
 * main-thread queue. submit registers the callbacks in pending_ and queues the plan; run starts,
 * drops and drives transfers on the transport; deliver and deliver_progress look the call up again
 * and run its callbacks. pending_ belongs to the main thread and needs no lock, while the mutex
 * guards what both sides touch, such as incoming_, cancels_ and stopping_. A call missing from
 * pending_ has been cancelled or shut down, so its callbacks stay silent.
 */
#include "engine/net/http_engine.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"
#include "engine/core/module_loader.h"
#include "engine/net/http_url.h"

namespace pelumo::detail {
namespace {

// Longest the worker waits without being woken; libcurl shortens it to its own time-outs.
constexpr int kMaxPollMs = 1000;

// Eight hex digits that keep temporary names of different engines apart, as ids are only counted
// within one engine.
std::string random_tag() {
    std::random_device rd;
    constexpr char digits[] = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 8; ++i) tag += digits[rd() % 16];
    return tag;
}

}  // namespace

HttpEngine::HttpEngine(MainThreadQueue& queue, HttpClientConfig config)
    : queue_(queue), config_(std::move(config)), temp_tag_(random_tag()) {}

HttpEngine::~HttpEngine() {
    shutdown();
}

void HttpEngine::start() {
    thread_ = std::thread([this] { run(); });
}

// The worker sleeps in one of two places: on first_request_ until the transport is open, and in
// the transport's wait afterwards. wire_ready_ tells which.
void HttpEngine::wake_worker() {
    {
        std::lock_guard lock(mutex_);
        if (!wire_ready_) {
            // The worker looks at what waits before it first waits on the transport.
            first_request_.notify_one();
            return;
        }
    }
    // Fine without the lock: once ready, wire_ stays the same until shutdown has joined the
    // worker.
    wire_->wake();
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
        // Without this the join could last a whole poll interval, or forever if no request was
        // ever made.
        wake_worker();
        thread_.join();
    }
    // Only after the join, since the worker uses the transport until it ends.
    wire_.reset();
    // Completions still waiting in the queue find nothing to deliver; their downloads go.
    for (auto& [id, p] : pending_) {
        p.call->cancelled = true;
        p.call->finished = true;
        p.call->discard_temp();
    }
    // Moved out first, so that a callback's destructor reaching back into the engine does not meet
    // a map being cleared.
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
        // With tag 1f2e3d4c and id 7, "a.bundle" is written as "a.bundle.1f2e3d4c-7.part". Being
        // in the same directory lets the later rename replace the target in one step.
        call->temp += "." + temp_tag_ + "-" + std::to_string(call->id) + ".part";
    }
    call->wants_progress = static_cast<bool>(progress);

    std::string log_name = plan.method_name + " " + http_url::for_log(plan.url);
    pending_.emplace(
        call->id,
        Pending{call, std::make_shared<Handlers>(Handlers{std::move(done), std::move(progress)}),
                std::move(log_name)});

    // Queued deliveries hold the engine weakly, so one that runs after the engine is gone does
    // nothing.
    std::weak_ptr<HttpEngine> weak = weak_from_this();
    auto notify = [this, weak, call] {
        queue_.post([weak, call] {
            if (auto self = weak.lock())
                self->deliver_progress(call);
        });
    };
    if (!thread_.joinable() && plan.refusal.empty())
        plan.refusal = "HTTP client is not running";
    if (plan.refusal.empty()) {
        // Test and push share one lock, as do the matching steps in open_wire: a request either
        // sees unavailable_ or is among those refused there, and none is left waiting.
        std::lock_guard lock(mutex_);
        if (!unavailable_.empty())
            plan.refusal = unavailable_;
        else
            incoming_.push_back(Starting{call, std::move(plan), std::move(notify)});
    }
    if (!plan.refusal.empty()) {
        // Reported through the queue like any other outcome, never from inside this call.
        HttpResponse r;
        r.error = std::move(plan.refusal);
        post_completion(call, std::move(r));
    } else {
        wake_worker();
    }
    return HttpRequest(call, weak);
}

void HttpEngine::cancel(const std::shared_ptr<HttpCall>& call) {
    if (call->finished)
        return;
    // Set before the worker is told, so a request still waiting in incoming_ is skipped, not
    // started.
    call->cancelled = true;
    call->finished = true;
    pending_.erase(call->id);
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            cancels_.push_back(call->id);
        }
        wake_worker();
    }
}

void HttpEngine::deliver(const std::shared_ptr<HttpCall>& call, HttpResponse response) {
    auto it = pending_.find(call->id);
    if (it == pending_.end()) {  // cancelled after the worker had finished
        call->discard_temp();
        return;
    }
    // Taken out of the map before any callback runs, because a callback may submit or cancel
    // requests and change the map.
    Pending p = std::move(it->second);
    pending_.erase(it);

    if (response.ok() && p.handlers->progress) {
        const std::uint64_t n = call->received.load();
        // The bytes received stand in for the total too, since the server may not have announced
        // one.
        p.handlers->progress(HttpProgress{n, n, 1.0});
        if (call->cancelled) {  // cancelled from within that progress call
            call->discard_temp();
            return;
        }
    }
    if (response.ok() && call->to_file()) {
        std::error_code ec;
        // Done here and not on the worker, so a cancel up to this point still leaves the target
        // untouched. A failed rename turns the success into a network error, which the log and
        // `done` then see.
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
    // Set before `done` runs, so the handle reads as done inside it and cancelling there has no
    // effect.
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
    // 300 of 1200 bytes give 0.25; with the total unknown the fraction stays 0.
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
            // With the engine gone, nothing else would remove the temporary file.
            call->discard_temp();
        }
    });
}

// Runs on the worker at the first request. On failure it leaves the reason in unavailable_ for
// later submits and fails the requests already waiting.
bool HttpEngine::open_wire() {
    std::string why_not;
    const auto entry =
        reinterpret_cast<NewHttpWireFn>(module_entry(kCurlModuleName, kCurlModuleEntry, why_not));
    std::unique_ptr<HttpWire> wire(entry ? entry(&why_not) : nullptr);
    std::vector<Starting> refused;
    {
        std::lock_guard lock(mutex_);
        if (wire) {
            wire_ = std::move(wire);
            wire_ready_ = true;
            return true;
        }
        unavailable_ = "HTTP is not available: " + why_not;
        refused.swap(incoming_);
    }
    Log::error("HTTP client: " + unavailable_ + "; every request fails");
    for (auto& s : refused) {
        HttpResponse r;
        r.error = unavailable_;
        post_completion(s.call, std::move(r));
    }
    return false;
}

void HttpEngine::run() {
    {
        std::unique_lock lock(mutex_);
        // Waiting here puts off loading the transport module until a request is made.
        first_request_.wait(lock, [this] { return stopping_ || !incoming_.empty(); });
        if (stopping_)
            return;
    }
    if (!open_wire())
        return;
    while (true) {
        std::vector<Starting> starting;
        std::vector<std::uint64_t> cancelling;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            // Swapped out so that the lock is held only briefly and the main thread does not wait
            // on network work.
            starting.swap(incoming_);
            cancelling.swap(cancels_);
        }
        start_transfers(std::move(starting));
        // A call submitted and cancelled before the swap was skipped above, so its drop finds no
        // transfer. One cancelled after the swap is dropped in the next round.
        for (const std::uint64_t id : cancelling) wire_->drop(id);
        for (auto& f : wire_->perform()) post_completion(f.call, std::move(f.response));
        // A wake-up sent since the swap is not lost: the transport remembers it and this wait
        // returns at once.
        wire_->wait(kMaxPollMs);
    }
    wire_->drop_all();
}

void HttpEngine::start_transfers(std::vector<Starting> starting) {
    for (auto& s : starting) {
        // Nothing is posted, since cancel has already removed the callbacks.
        if (s.call->cancelled)
            continue;
        if (auto failure =
                wire_->start(s.call, std::move(s.plan), config_, std::move(s.progress_changed))) {
            post_completion(s.call, std::move(*failure));
        }
    }
}

}  // namespace pelumo::detail
