// The record-list replies of recent users, ready to send, so a user who opens the reading hall
// again costs a token check and no JSON work. A user's reply is dropped when one of their
// records is stored. A reply read from the database before that store but offered to the
// cache after it is refused, so the cache never serves what an upload replaced. Holds at most
// `capacity` users (0 turns it off).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pelumo::server {

class ReplyCache {
public:
    explicit ReplyCache(std::size_t capacity) : capacity_(capacity) {}

    // The cached reply of `uid`, or null; `stamp` is what to give put() for a reply read now.
    std::shared_ptr<const std::string> find(std::int64_t uid, std::uint64_t& stamp);
    // Keeps `reply` for `uid` unless the user's records changed since `stamp` was taken.
    void put(std::int64_t uid, std::uint64_t stamp, std::shared_ptr<const std::string> reply);
    // Drops the reply of `uid`; call after the user's records are written.
    void invalidate(std::int64_t uid);

private:
    struct Entry {
        std::uint64_t changed = 0;
        std::shared_ptr<const std::string> reply;
    };
    void make_room();

    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::int64_t, Entry> entries_;
    std::uint64_t clock_ = 0;
    // Replies read before this stamp are refused for users without an entry (it may have been
    // evicted after a change).
    std::uint64_t floor_ = 0;
};

}  // namespace pelumo::server
