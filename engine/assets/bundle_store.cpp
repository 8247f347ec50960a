/*
 * Shares one read of a bundle among the callers that want it. acquire() answers from loaded_ or
 * queues the caller in reading_, the worker reads and checks the file, and read_done(), back on
 * the main thread, turns the waiting callers into references. An entry holds its index strongly
 * and the whole bundle weakly, so the bytes go once the last caller drops them. A release() has to
 * balance each successful acquire().
 */
#include "engine/assets/bundle_store.h"

#include <fstream>

#include "engine/assets/sha256.h"

namespace pelumo {
std::shared_ptr<const Bundle> read_bundle_file(const BundleSource& source, std::string* error) {
    std::ifstream in(source.path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot open " + source.path.string();
        return nullptr;
    }
    // The file was opened at its end, so tellg() gives the size; a failed call returns -1, which
    // the cast turns into 2^64 - 1. Comparing before the buffer is allocated keeps a file of the
    // wrong size from being loaded.
    const auto size = static_cast<std::uint64_t>(in.tellg());
    if (size != source.bundle.size) {
        *error = source.path.string() + " has " + std::to_string(size) + " bytes instead of " +
                 std::to_string(source.bundle.size);
        return nullptr;
    }
    std::vector<std::byte> bytes(size);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) {
        *error = "cannot read " + source.path.string();
        return nullptr;
    }
    if (sha256_hex(bytes) != source.bundle.sha256) {
        *error = source.path.string() + ": SHA-256 does not match the catalogue";
        return nullptr;
    }
    auto bundle = Bundle::parse(std::move(bytes), error);
    if (!bundle)
        return nullptr;
    return std::make_shared<const Bundle>(std::move(*bundle));
}

BundleStore::BundleStore(const DeviceCache* cache, IoWorker& worker, MainThreadQueue& queue)
    : cache_(cache), worker_(worker), queue_(queue) {}

void BundleStore::acquire(const BundleSource& source, Ready ready) {
    const std::string key = source.key();
    std::weak_ptr<int> guard = alive_;
    if (auto it = loaded_.find(key); it != loaded_.end()) {
        // Counted now rather than in the posted callback, so that a release() by another holder in
        // between cannot drop the entry.
        ++it->second.refs;
        auto bundle = it->second.whole.lock();
        if (!bundle)
            bundle = it->second.index;
        queue_.post([guard, bundle = std::move(bundle), ready = std::move(ready)] {
            if (guard.lock())
                ready(bundle, {});
        });
        return;
    }
    auto& waiters = reading_[key];
    waiters.push_back(std::move(ready));
    // The first waiter alone starts a read: three acquire() calls made before it ends cost one
    // read and leave refs at 3.
    if (waiters.size() > 1)
        return;  // a read is under way
    // The worker uses this copied pointer and no member, because the store may be gone by then;
    // the guard is tested on the main thread.
    MainThreadQueue* queue = &queue_;
    worker_.run([this, guard, queue, source] {
        std::string error;
        auto bundle = read_bundle_file(source, &error);
        queue->post([this, guard, source, bundle = std::move(bundle), error] {
            if (guard.lock())
                read_done(source, bundle, error);
        });
    });
}

void BundleStore::read_done(const BundleSource& source, std::shared_ptr<const Bundle> bundle,
                            const std::string& error) {
    const std::string key = source.key();
    // Taken out before the callbacks run, so a waiter that calls acquire() again after a failure
    // starts a new read.
    auto waiters = std::move(reading_[key]);
    reading_.erase(key);
    if (!bundle) {
        if (source.remote && cache_)
            cache_->remove_bundle(source.bundle);
        for (auto& w : waiters) w(nullptr, error);
        return;
    }
    if (source.remote && cache_)
        cache_->note_verified(source.bundle);
    Loaded& entry = loaded_[key];
    entry.index = std::make_shared<const Bundle>(bundle->without_bytes(source.path));
    entry.whole = bundle;
    entry.sha256 = source.bundle.sha256;
    // Counted before the callbacks, since one of them may call release() at once and would
    // otherwise erase the entry under the others.
    entry.refs += static_cast<int>(waiters.size());
    for (auto& w : waiters) w(bundle, {});
}

std::shared_ptr<const Bundle> BundleStore::peek(const std::string& key) const {
    auto it = loaded_.find(key);
    if (it == loaded_.end())
        return nullptr;
    auto whole = it->second.whole.lock();
    return whole ? whole : it->second.index;
}

std::shared_ptr<const Bundle> BundleStore::index(const std::string& key) const {
    auto it = loaded_.find(key);
    return it == loaded_.end() ? nullptr : it->second.index;
}

std::vector<std::string> BundleStore::digests_in_use() const {
    std::vector<std::string> out;
    for (const auto& [key, entry] : loaded_) out.push_back(entry.sha256);
    return out;
}

void BundleStore::release(const std::string& key) {
    auto it = loaded_.find(key);
    if (it == loaded_.end())
        return;
    if (--it->second.refs <= 0)
        loaded_.erase(it);
}

std::size_t BundleStore::memory_bytes() const {
    std::size_t total = 0;
    for (const auto& [key, entry] : loaded_) {
        // While a load holds the bytes, the index and the whole bundle are both counted.
        total += entry.index->memory_bytes();
        if (auto whole = entry.whole.lock())
            total += whole->memory_bytes();
    }
    return total;
}

}  // namespace pelumo
