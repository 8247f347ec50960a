// Bundles in use while assets loaded from them are held. A bundle is read and checked (size,
// SHA-256, index) on the worker thread the first time it is needed; its bytes stay in memory only
// while a load reads from them, and its index (with a digest of each payload) while its count
// is above zero: later loads read their payloads from the file, checked against those digests.
// It is forgotten when the last reference is given back. A cached bundle that fails the check is
// removed from the device cache so that it is fetched again. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/bundle_format.h"
#include "engine/assets/bundle_source.h"
#include "engine/assets/device_cache.h"
#include "engine/assets/io_worker.h"
#include "engine/core/main_queue.h"

namespace pelumo {

// Reads a bundle file and checks its size, digest and index (any thread); null with `error`.
std::shared_ptr<const Bundle> read_bundle_file(const BundleSource& source, std::string* error);

class BundleStore {
public:
    // On success the caller holds one reference (give it back with release(key)).
    using Ready =
        std::function<void(std::shared_ptr<const Bundle> bundle, const std::string& error)>;

    // `cache` may be null (no remote packs). Every reference must outlive the store.
    BundleStore(const DeviceCache* cache, IoWorker& worker, MainThreadQueue& queue);
    BundleStore(const BundleStore&) = delete;
    BundleStore& operator=(const BundleStore&) = delete;

    // `ready` runs on the main thread, never before acquire() has returned.
    void acquire(const BundleSource& source, Ready ready);
    void release(const std::string& key);

    // The bundle when it is in use now (with its bytes while a load still reads them, else its
    // index only), else null (no reference taken).
    std::shared_ptr<const Bundle> peek(const std::string& key) const;
    // The index without bytes of a bundle in use, else null: what pictures decoded from it
    // read their bytes again with.
    std::shared_ptr<const Bundle> index(const std::string& key) const;
    // The SHA-256 of every bundle in use.
    std::vector<std::string> digests_in_use() const;

    std::size_t count() const { return loaded_.size(); }
    std::size_t memory_bytes() const;
    bool holds(const std::string& key) const { return loaded_.count(key) != 0; }

private:
    struct Loaded {
        std::shared_ptr<const Bundle> index;  // without bytes
        std::weak_ptr<const Bundle> whole;    // with them, while a load holds them
        std::string sha256;
        int refs = 0;
    };
    void read_done(const BundleSource& source, std::shared_ptr<const Bundle> bundle,
                   const std::string& error);

    const DeviceCache* cache_;
    IoWorker& worker_;
    MainThreadQueue& queue_;
    std::map<std::string, Loaded> loaded_;
    std::map<std::string, std::vector<Ready>> reading_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pelumo
