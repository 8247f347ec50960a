/*
 * Keeps finished replies per user and orders reads and changes by a counter, not by time. find()
 * hands out the counter, invalidate() advances it, and put() compares the two, all under one
 * mutex.
 */
#include "server/reply_cache.h"

namespace pelumo::server {

std::shared_ptr<const std::string> ReplyCache::find(std::int64_t uid, std::uint64_t& stamp) {
    std::lock_guard lock(mutex_);
    stamp = clock_;
    auto it = entries_.find(uid);
    return it == entries_.end() ? nullptr : it->second.reply;
}

void ReplyCache::put(std::int64_t uid, std::uint64_t stamp,
                     std::shared_ptr<const std::string> reply) {
    std::lock_guard lock(mutex_);
    if (capacity_ == 0) {
        return;
    }
    auto it = entries_.find(uid);
    if (it != entries_.end()) {
        // With stamp 4 from find() and an upload that then sets `changed` to 5, put() is refused;
        // a reply read later with stamp 5 is kept.
        if (it->second.changed <= stamp) {
            it->second.reply = std::move(reply);
        }
        return;
    }
    if (stamp < floor_) {
        return;
    }
    make_room();
    entries_.emplace(uid, Entry{0, std::move(reply)});
}

void ReplyCache::invalidate(std::int64_t uid) {
    std::lock_guard lock(mutex_);
    ++clock_;
    auto it = entries_.find(uid);
    if (it == entries_.end()) {
        if (capacity_ == 0) {
            return;
        }
        make_room();
        // The entry stays without a reply, so its `changed` can refuse a put() already under way.
        it = entries_.emplace(uid, Entry{}).first;
    }
    it->second.changed = clock_;
    it->second.reply.reset();
}

void ReplyCache::make_room() {
    while (!entries_.empty() && entries_.size() >= capacity_) {
        entries_.erase(entries_.begin());
        floor_ = clock_;
    }
}

}  // namespace pelumo::server
