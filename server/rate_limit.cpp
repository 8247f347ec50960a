/*
 * Keeps event times in queues, oldest first, which relies on callers passing times that do not run
 * backwards. take() drops expired times, checks the total and then the key, and records the event
 * only after both allow it.
 */
#include "server/rate_limit.h"

namespace pelumo::server {

void RateLimiter::expire(std::deque<std::int64_t>& times, std::int64_t now_ms,
                         std::int64_t window) {
    // With a window of 1000, an event at 0 still counts at 999 and is gone at 1000.
    while (!times.empty() && now_ms - times.front() >= window) {
        times.pop_front();
    }
}

void RateLimiter::forget_quiet_keys(std::int64_t now_ms) {
    // At most one full sweep per window, so most calls avoid walking all keys.
    if (now_ms - last_sweep_ms_ < per_key_.window_ms) {
        return;
    }
    last_sweep_ms_ = now_ms;
    for (auto it = keys_.begin(); it != keys_.end();) {
        expire(it->second, now_ms, per_key_.window_ms);
        it = it->second.empty() ? keys_.erase(it) : std::next(it);
    }
}

RateLimiter::Verdict RateLimiter::take(const std::string& key, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    if (total_.count > 0) {
        expire(all_, now_ms, total_.window_ms);
        if (all_.size() >= total_.count) {
            return Verdict::TotalLimited;
        }
    }
    if (per_key_.count > 0) {
        // The sweep erases map entries, so it must run before `mine` refers to one.
        forget_quiet_keys(now_ms);
        auto& mine = keys_[key];
        expire(mine, now_ms, per_key_.window_ms);
        if (mine.size() >= per_key_.count) {
            return Verdict::KeyLimited;
        }
        mine.push_back(now_ms);
    }
    if (total_.count > 0) {
        all_.push_back(now_ms);
    }
    return Verdict::Allowed;
}

}  // namespace pelumo::server
