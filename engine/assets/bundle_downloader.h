// Brings remote bundles into the device cache: fetched to a temporary file with progress,
// checked against the catalogue's size and SHA-256 on the worker thread, renamed into place. A
// failed, corrupt or cancelled download leaves the cache as it was. Two requests that need the
// same bundle share one download. A cached file not yet checked in this run is hashed on the
// worker thread before it counts as there (one that fails is removed and fetched). Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/bundle_source.h"
#include "engine/assets/content_fetcher.h"
#include "engine/assets/device_cache.h"
#include "engine/assets/io_worker.h"
#include "engine/core/main_queue.h"

namespace pelumo {

class BundleDownloader {
public:
    using RequestId = std::uint64_t;
    // Bytes of the request fetched so far.
    using Progress = std::function<void(std::uint64_t bytes)>;
    // Empty on success, else what went wrong ("cancelled" after cancel()).
    using Done = std::function<void(const std::string& error)>;

    // Every reference must outlive the downloader; without a cache nothing remote can be fetched.
    BundleDownloader(const DeviceCache* cache, IoWorker& worker, MainThreadQueue& queue,
                     std::vector<std::shared_ptr<ContentFetcher>> fetchers);
    ~BundleDownloader();
    BundleDownloader(const BundleDownloader&) = delete;
    BundleDownloader& operator=(const BundleDownloader&) = delete;

    // The fetcher that serves `url`, or null.
    ContentFetcher* fetcher_for(const std::string& url) const;
    // The remote bundles of `sources` the cache does not hold verified in this run, each once.
    // Reads no file: a cached file not checked yet counts as missing (see check_cached()).
    std::vector<BundleSource> missing(const std::vector<BundleSource>& sources) const;
    static std::uint64_t total_bytes(const std::vector<BundleSource>& sources);
    // Checks the digests of the cached files of `sources` not checked in this run on the worker
    // thread (removing those that do not match), then calls `then` on the main thread; never
    // before check_cached() has returned, not at all once the downloader is gone.
    void check_cached(const std::vector<BundleSource>& sources, std::function<void()> then);

    // Checks what is cached, then fetches what is missing, one after the other; `sized` (when
    // given) is told the bytes to fetch once they are known, `done` is called once, on the main
    // thread, never before ensure() has returned.
    RequestId ensure(const std::vector<BundleSource>& sources, Progress progress, Done done,
                     std::function<void(std::uint64_t bytes)> sized = {});
    void cancel(RequestId id);
    // Digests being downloaded now (kept when the cache is pruned).
    std::set<std::string> in_flight() const;

private:
    struct Request {
        std::vector<BundleSource> todo;
        std::size_t next = 0;
        std::uint64_t base = 0;  // bytes of the bundles already fetched
        Progress progress;
        Done done;
        std::function<void(std::uint64_t)> sized;
    };
    struct Download {
        BundleSource source;
        ContentFetcher* fetcher = nullptr;
        ContentFetcher::Id fetch_id = 0;
        std::uint64_t generation = 0;  // tells a late completion from a newer download
        std::uint64_t received = 0;
        std::vector<RequestId> waiters;
    };

    void begin(RequestId id, const std::vector<BundleSource>& sources);
    void step(RequestId id);
    void finish_request(RequestId id, const std::string& error);
    void start_download(const BundleSource& source, RequestId first_waiter);
    void download_finished(const std::string& digest, std::uint64_t generation,
                           const std::string& error);
    void post(std::function<void()> task);

    const DeviceCache* cache_;
    IoWorker& worker_;
    MainThreadQueue& queue_;
    std::vector<std::shared_ptr<ContentFetcher>> fetchers_;
    std::map<RequestId, Request> requests_;
    std::map<std::string, Download> downloads_;  // by digest
    RequestId next_id_ = 1;
    std::uint64_t next_generation_ = 1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // guards posted callbacks
};

}  // namespace pelumo
