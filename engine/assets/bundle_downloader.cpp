/*
 * Runs each request as a small state machine on the main thread. ensure() records the request and
 * has cached files checked; begin() works out what is missing; step() then takes one bundle at a
 * time, joining a download already running for that digest or starting one. A finished fetch goes
 * to the worker thread to be committed, then back through the main queue to download_finished(),
 * which moves its waiters on with step(). Requests and downloads refer to each other by id and
 * digest, not by pointer.
 */
#include "engine/assets/bundle_downloader.h"

#include <algorithm>

#include "engine/net/http_url.h"

namespace pelumo {

BundleDownloader::BundleDownloader(const DeviceCache* cache, IoWorker& worker,
                                   MainThreadQueue& queue,
                                   std::vector<std::shared_ptr<ContentFetcher>> fetchers)
    : cache_(cache), worker_(worker), queue_(queue), fetchers_(std::move(fetchers)) {}

BundleDownloader::~BundleDownloader() {
    // A fetch callback that arrives after destruction finds its weak_ptr to `alive_` expired and
    // returns before using this object.
    for (auto& [digest, d] : downloads_) d.fetcher->cancel(d.fetch_id);
}

void BundleDownloader::post(std::function<void()> task) {
    // The guard is tested when the queue runs the task, not when it is posted, so a task still
    // queued when the downloader goes is dropped.
    std::weak_ptr<int> guard = alive_;
    queue_.post([guard, task = std::move(task)] {
        if (guard.lock())
            task();
    });
}

ContentFetcher* BundleDownloader::fetcher_for(const std::string& url) const {
    // The first match wins, so the order of `fetchers_` is their priority; null entries are
    // skipped.
    for (const auto& f : fetchers_) {
        if (f && f->handles(url))
            return f.get();
    }
    return nullptr;
}

std::vector<BundleSource> BundleDownloader::missing(
    const std::vector<BundleSource>& sources) const {
    std::vector<BundleSource> out;
    std::set<std::string> seen;
    for (const auto& s : sources) {
        if (!s.remote || (cache_ && cache_->held(s.bundle) == DeviceCache::Held::Verified))
            continue;
        // Keyed on the digest alone: two sources with the same contents under different names or
        // packs are fetched, and counted in total_bytes(), once.
        if (seen.insert(s.bundle.sha256).second)
            out.push_back(s);
    }
    return out;
}

std::uint64_t BundleDownloader::total_bytes(const std::vector<BundleSource>& sources) {
    std::uint64_t total = 0;
    for (const auto& s : sources) total += s.bundle.size;
    return total;
}

void BundleDownloader::check_cached(const std::vector<BundleSource>& sources,
                                    std::function<void()> then) {
    std::vector<CatalogBundle> unchecked;
    std::set<std::string> seen;
    for (const auto& s : sources) {
        if (s.remote && cache_ && cache_->held(s.bundle) == DeviceCache::Held::Unchecked &&
            seen.insert(s.bundle.sha256).second)
            unchecked.push_back(s.bundle);
    }
    // The queue is used even with nothing to hash, so ensure() has returned its id before begin()
    // runs for it.
    if (unchecked.empty())
        return post(std::move(then));
    // Hashing the files is work for the worker thread, not the frame.
    const DeviceCache* cache = cache_;
    worker_.run([this, cache, unchecked = std::move(unchecked), then = std::move(then)]() mutable {
        // The outcome is not passed on: begin() asks the cache again through missing(), which sees
        // the state this check left.
        for (const CatalogBundle& bundle : unchecked) cache->verify_bundle(bundle);
        post(std::move(then));
    });
}

BundleDownloader::RequestId BundleDownloader::ensure(const std::vector<BundleSource>& sources,
                                                     Progress progress, Done done,
                                                     std::function<void(std::uint64_t)> sized) {
    const RequestId id = next_id_++;
    requests_[id] = Request{{}, 0, 0, std::move(progress), std::move(done), std::move(sized)};
    check_cached(sources, [this, id, sources] { begin(id, sources); });
    return id;
}

void BundleDownloader::begin(RequestId id, const std::vector<BundleSource>& sources) {
    auto it = requests_.find(id);
    if (it == requests_.end())  // cancelled while the cache was checked
        return;
    it->second.todo = missing(sources);
    // Also told when nothing is missing, with 0 bytes; step() then finishes the request at once.
    if (it->second.sized)
        it->second.sized(total_bytes(it->second.todo));
    step(id);
}

void BundleDownloader::step(RequestId id) {
    auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    Request& r = it->second;
    // `base` and `next` advance together. With bundles of 100 and 50 bytes, the first brought in
    // by another request, `base` becomes 100 and `next` 1, and the second is fetched. The loop
    // returns at the first bundle it must wait for; download_finished() calls step() again.
    while (r.next < r.todo.size()) {
        const BundleSource& source = r.todo[r.next];
        if (cache_ && cache_->held(source.bundle) == DeviceCache::Held::Verified) {
            // another request brought it in meanwhile
            r.base += source.bundle.size;
            ++r.next;
            continue;
        }
        if (auto d = downloads_.find(source.bundle.sha256); d != downloads_.end()) {
            d->second.waiters.push_back(id);
        } else {
            start_download(source, id);
        }
        return;
    }
    finish_request(id, {});
}

void BundleDownloader::finish_request(RequestId id, const std::string& error) {
    auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    // The callback is moved out and the entry erased before the call, so `done` runs with the
    // request already gone and a second finish for the same id does nothing.
    Done done = std::move(it->second.done);
    requests_.erase(it);
    if (done)
        done(error);
}

void BundleDownloader::start_download(const BundleSource& source, RequestId first_waiter) {
    ContentFetcher* fetcher = fetcher_for(source.url);
    const std::string digest = source.bundle.sha256;
    if (!fetcher || !cache_) {
        const std::string why = cache_ ? "no way to fetch " + source.url : "no cache folder";
        finish_request(first_waiter, why);
        return;
    }
    Download& d = downloads_[digest];
    // The digest cannot tell a cancelled download from its restart, as both use the same key;
    // callbacks of generation 1 are ignored once the entry holds generation 2.
    const std::uint64_t generation = next_generation_++;
    d.generation = generation;
    d.source = source;
    d.fetcher = fetcher;
    d.waiters.push_back(first_waiter);
    const auto temp = cache_->temp_path(source.bundle);
    std::weak_ptr<int> guard = alive_;
    d.fetch_id = fetcher->fetch_to_file(
        source.url, temp,
        [this, guard, digest, generation](std::uint64_t received, std::uint64_t) {
            if (!guard.lock())
                return;
            auto it = downloads_.find(digest);
            if (it == downloads_.end() || it->second.generation != generation)
                return;
            Download& dl = it->second;
            // Capped at the catalogue's size so a longer response cannot push progress past this
            // bundle's share: 120 bytes received for a 100-byte bundle count as 100.
            dl.received = std::min<std::uint64_t>(received, dl.source.bundle.size);
            for (RequestId w : dl.waiters) {
                auto r = requests_.find(w);
                if (r != requests_.end() && r->second.progress) {
                    r->second.progress(r->second.base + dl.received);
                }
            }
        },
        [this, guard, digest, generation, temp, source](FetchResult result) {
            // `temp` is captured by value, so the part file can be removed without the downloader.
            // The error_code overload reports a failed removal without throwing.
            if (!guard.lock()) {
                std::error_code ec;
                std::filesystem::remove(temp, ec);
                return;
            }
            if (!result.ok) {
                std::error_code ec;
                std::filesystem::remove(temp, ec);
                std::string why = result.error.empty() ? "failed" : result.error;
                // The status is added only when it tells more: an empty error with status 404
                // reads "failed (status 404)", while 200 or no status adds nothing.
                if (result.status > 0 && result.status != 200) {
                    why += " (status " + std::to_string(result.status) + ")";
                }
                download_finished(digest, generation, why);
                return;
            }
            // Hashing a large file is work for the worker thread, not the frame.
            const DeviceCache* cache = cache_;
            worker_.run([this, cache, temp, source, digest, generation] {
                // An empty `problem` is taken as success by download_finished(); other text
                // becomes the waiters' error.
                std::string problem = cache->commit_bundle(temp, source.bundle);
                post([this, digest, generation, problem] {
                    download_finished(digest, generation, problem);
                });
            });
        });
}

void BundleDownloader::download_finished(const std::string& digest, std::uint64_t generation,
                                         const std::string& error) {
    auto it = downloads_.find(digest);
    if (it == downloads_.end() || it->second.generation != generation)
        return;
    // Taken out of the map before the waiters are served, so a callback that cancels a request
    // cannot change the list being walked. The look-up in the loop skips waiters that are gone by
    // then.
    Download d = std::move(it->second);
    downloads_.erase(it);
    const std::string why = error.empty() ? std::string()
                                          : "bundle \"" + d.source.bundle.name + "\" from " +
                                                http_url::for_log(d.source.url) + ": " + error;
    for (RequestId w : d.waiters) {
        auto r = requests_.find(w);
        if (r == requests_.end())
            continue;
        if (!error.empty()) {
            finish_request(w, why);
            continue;
        }
        // The full catalogue size is added, whatever the last progress call reported, and `next`
        // moves on before step() picks the following bundle.
        r->second.base += d.source.bundle.size;
        ++r->second.next;
        if (r->second.progress)
            r->second.progress(r->second.base);
        step(w);
    }
}

void BundleDownloader::cancel(RequestId id) {
    if (!requests_.count(id))
        return;
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        auto& waiters = it->second.waiters;
        // A download with other waiters left keeps running for them.
        waiters.erase(std::remove(waiters.begin(), waiters.end(), id), waiters.end());
        if (!waiters.empty()) {
            ++it;
            continue;
        }
        // Nobody wants it any more: stop it. Its late completion finds no entry (or a newer
        // download of the same digest, told apart by the generation) and removes its part file.
        it->second.fetcher->cancel(it->second.fetch_id);
        it = downloads_.erase(it);
    }
    // `done` is posted, so it runs after cancel() has returned. A begin() still queued for this id
    // will find no request and stop.
    Done done = std::move(requests_[id].done);
    requests_.erase(id);
    if (done)
        post([done] { done("cancelled"); });
}

std::set<std::string> BundleDownloader::in_flight() const {
    std::set<std::string> out;
    // An entry stays until its commit is reported, so a digest whose file is still being hashed is
    // included, unless it was cancelled.
    for (const auto& [digest, d] : downloads_) out.insert(digest);
    return out;
}

}  // namespace pelumo
