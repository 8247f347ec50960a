// Counts events in a sliding time window, per key and in total, and says whether one more may
// happen: the verification-code requests per caller address and for the whole server, on top
// of the once-a-minute rule per number. Keys whose window has passed are forgotten, so the
// memory stays bounded by the events of one window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pelumo::server {

struct RateRule {
    std::size_t count = 0;       // at most this many events ...
    std::int64_t window_ms = 0;  // ... in any window this long; a count of 0 turns the rule off
};

class RateLimiter {
public:
    enum class Verdict { Allowed, KeyLimited, TotalLimited };

    RateLimiter(RateRule per_key, RateRule total) : per_key_(per_key), total_(total) {}

    // Records the event and allows it, or refuses it (and records nothing).
    Verdict take(const std::string& key, std::int64_t now_ms);

private:
    static void expire(std::deque<std::int64_t>& times, std::int64_t now_ms, std::int64_t window);
    void forget_quiet_keys(std::int64_t now_ms);

    RateRule per_key_;
    RateRule total_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> keys_;
    std::deque<std::int64_t> all_;
    std::int64_t last_sweep_ms_ = 0;
};

}  // namespace pelumo::server
