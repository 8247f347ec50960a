// The asset system's catalogues: the built-in one and the cached remote one at start, checks
// for a changed remote catalogue, and updates that store it and swap it in.
#include "engine/assets/asset_system_impl.h"
#include "engine/assets/sha256.h"
#include "engine/core/log.h"
#include "engine/net/http_url.h"

namespace pelumo {

// Builds the list of packs at start and later replaces a remote pack's catalogue while the system
// runs. The remote pack goes in before the built-in one, and load_locations() keeps the first
// pack's asset when both have the same address. Checks and updates share fetch_catalog(), which
// downloads the text, makes sure it parses and passes it on with its SHA-256; a check only
// compares that digest, while an update stores the text, swaps the catalogue and prunes the cache,
// in that order. The callbacks hold the Impl weakly and find their pack again by id.
void AssetSystem::Impl::load_catalogs() {
    if (!config.remote_catalog_url.empty()) {
        PackState p;
        p.id = config.remote_pack_id;
        p.remote = true;
        p.base = config.remote_catalog_url;
        if (!cache) {
            Log::error("assets: the remote pack \"" + p.id + "\" needs a cache folder; left out");
            return load_builtin();
        }
        // A missing or unusable cached copy leaves the pack without a catalogue, but the pack is
        // still added below, so that update_catalogs() can find it and fetch one.
        if (auto text = cache->read_catalog(p.id)) {
            std::string error;
            if (auto cat = Catalog::parse(*text, &error)) {
                p.catalog = std::make_shared<const Catalog>(std::move(*cat));
                p.catalog_sha = sha256_hex(*text);
            } else {
                Log::warn("assets: cached catalogue of \"" + p.id + "\" ignored: " + error);
            }
        }
        packs.push_back(std::move(p));
    }
    load_builtin();
}

// The pack is added even when its catalogue cannot be used, so code that walks the packs must test
// p.catalog first.
void AssetSystem::Impl::load_builtin() {
    if (!config.builtin_dir.empty()) {
        PackState p;
        p.id = kBuiltinPack;
        p.base = config.builtin_dir.string();
        const auto path = config.builtin_dir / "catalog.json";
        // Stays as the reason when read_file() gives nothing; a failed parse has its own.
        std::string error = "cannot read it";
        if (auto text = read_file(path)) {
            if (auto cat = Catalog::parse(*text, &error)) {
                p.catalog = std::make_shared<const Catalog>(std::move(*cat));
                p.catalog_sha = sha256_hex(*text);
            }
        }
        if (!p.catalog)
            Log::error("assets: built-in catalogue " + path.string() + ": " + error);
        packs.push_back(std::move(p));
    }
}

// Calls `then` only with text that has parsed; the failures handled here end op instead, so `then`
// needs no error path for them.
void AssetSystem::Impl::fetch_catalog(const OpPtr& op, const PackState& p, bool with_progress,
                                      std::function<void(std::string, std::string)> then) {
    ContentFetcher* fetcher = downloader.fetcher_for(p.base);
    // Failing through later() lets the caller get its handle and add a completion callback before
    // the operation ends.
    if (!fetcher)
        return later([op, url = p.base] { fail(op, "no way to fetch " + url); });
    std::weak_ptr<detail::AssetOperation> weak_op = op;
    ContentFetcher::Progress progress;
    if (with_progress) {
        progress = [weak_op](std::uint64_t received, std::uint64_t total) {
            if (auto o = weak_op.lock()) {
                o->total_bytes = total;
                // With a total of 200, a received count of 300 is cut to 200, which keeps
                // DownloadStatus::percent() within 0..1. A total of 0 counts as no progress.
                o->downloaded_bytes = total ? std::min(received, total) : 0;
            }
        };
    }
    std::weak_ptr<Impl> self = weak_from_this();
    const auto id = fetcher->fetch(
        p.base, std::move(progress),
        [self, op, url = p.base, then = std::move(then)](FetchResult result) {
            // One op can serve several packs: once one answer has failed it, later answers stop
            // here and cannot finish it again.
            if (!self.lock() || op->done)
                return;
            if (!result.ok) {
                std::string why =
                    "cannot fetch the catalogue " + http_url::for_log(url) + ": " + result.error;
                if (result.status > 0)
                    why += " (status " + std::to_string(result.status) + ")";
                return fail(op, why);
            }
            std::string error;
            if (!Catalog::parse(result.body, &error)) {
                return fail(op, "catalogue " + http_url::for_log(url) + " is not usable: " + error);
            }
            // Hashed before the next line moves the body away.
            const std::string sha = sha256_hex(result.body);
            then(std::move(result.body), sha);
        });
    // The fetcher pointer came from the Impl's downloader, so it is used only while the Impl is
    // alive.
    op->on_release = [fetcher, id, self] {
        if (self.lock())
            fetcher->cancel(id);
    };
}

// Gathers what prune() must leave in the cache: running downloads, bundles of the current remote
// catalogues, bundles in use, and those behind pictures that are still alive.
std::set<std::string> AssetSystem::Impl::referenced_digests() const {
    std::set<std::string> keep = downloader.in_flight();
    for (const auto& p : packs) {
        if (!p.catalog || !p.remote)
            continue;
        for (const auto& b : p.catalog->bundles()) keep.insert(b.sha256);
    }
    // Bundles in use read their payloads from their files, and so do pictures decoded from them
    // when they decode again.
    for (const auto& sha : store.digests_in_use()) keep.insert(sha);
    for (const auto& [key, object] : decoded_now) {
        // For "web/ab12\nui/icon", end is 8 and the search back from there finds the slash at 3,
        // so the digest is the 4 characters from position 4. Searching backwards from the newline
        // keeps slashes in the address out of it.
        const auto end = key.find('\n');  // pack "/" digest "\n" address
        const auto slash = key.rfind('/', end);
        if (!object.expired() && end != std::string::npos && slash != std::string::npos)
            keep.insert(key.substr(slash + 1, end - slash - 1));
    }
    return keep;
}

// Stores and swaps nothing: the result is the ids whose catalogue on the server differs from the
// one in use.
AssetHandle<std::vector<std::string>> AssetSystem::check_for_catalog_updates() {
    auto op = new_operation("check catalogues");
    std::vector<const PackState*> remote;
    for (const auto& p : impl_->packs) {
        if (p.remote)
            remote.push_back(&p);
    }
    if (remote.empty()) {
        impl_->later([op] {
            set_result(*op, std::vector<std::string>{});
            op->finish(AsyncStatus::Succeeded);
        });
        return AssetHandle<std::vector<std::string>>(op);
    }
    // One remote pack today; each answer adds its id when the catalogue differs.
    auto changed = std::make_shared<std::vector<std::string>>();
    // Shared by the callbacks; the answer that brings it to 0 finishes the operation.
    auto pending = std::make_shared<std::size_t>(remote.size());
    std::weak_ptr<Impl> self = impl_;
    for (const PackState* p : remote) {
        impl_->fetch_catalog(
            op, *p, false, [self, op, id = p->id, changed, pending](std::string, std::string sha) {
                auto impl = self.lock();
                if (!impl)
                    return;
                const PackState* now = impl->pack(id);
                // A pack that started without a usable catalogue never had its digest set, so it
                // counts as changed.
                if (now && now->catalog_sha != sha)
                    changed->push_back(id);
                if (--*pending == 0) {
                    set_result(*op, *changed);
                    op->finish(AsyncStatus::Succeeded);
                }
            });
    }
    return AssetHandle<std::vector<std::string>>(op);
}

// An empty list means all remote packs. One id that is not a remote pack fails the whole operation
// before anything is fetched.
AssetHandle<std::vector<std::string>> AssetSystem::update_catalogs(std::vector<std::string> ids) {
    auto op = new_operation("update catalogues");
    if (ids.empty()) {
        for (const auto& p : impl_->packs) {
            if (p.remote)
                ids.push_back(p.id);
        }
    }
    std::vector<const PackState*> packs;
    for (const auto& id : ids) {
        const PackState* p = impl_->pack(id);
        if (!p || !p->remote) {
            impl_->later([op, id] { Impl::fail(op, "no remote pack \"" + id + "\""); });
            return AssetHandle<std::vector<std::string>>(op);
        }
        packs.push_back(p);
    }
    if (packs.empty()) {
        impl_->later([op] {
            set_result(*op, std::vector<std::string>{});
            op->finish(AsyncStatus::Succeeded);
        });
        return AssetHandle<std::vector<std::string>>(op);
    }
    auto updated = std::make_shared<std::vector<std::string>>();
    auto pending = std::make_shared<std::size_t>(packs.size());
    std::weak_ptr<Impl> self = impl_;
    for (const PackState* p : packs) {
        impl_->fetch_catalog(
            op, *p, true,
            [self, op, id = p->id, updated, pending](std::string text, std::string sha) {
                auto impl = self.lock();
                if (!impl)
                    return;
                PackState* now = impl->pack(id);
                std::string error;
                // Written before the swap, so when storing fails the old catalogue stays in use.
                if (!impl->cache->write_catalog(id, text, &error)) {
                    return Impl::fail(op, "cannot store the catalogue of \"" + id + "\": " + error);
                }
                // Swapped in as a whole: loads already started keep the catalogue they began with.
                auto cat = Catalog::parse(text, &error);
                // Dereferenced without a test because fetch_catalog() has already parsed this same
                // text.
                now->catalog = std::make_shared<const Catalog>(std::move(*cat));
                now->catalog_sha = sha;
                // Must follow the swap: referenced_digests() reads the catalogues in `packs`, so
                // the new one's bundles are kept and those only the old one named can go.
                impl->cache->prune(impl->referenced_digests());
                updated->push_back(id);
                Log::info("assets: catalogue of \"" + id + "\" is now version " +
                          now->catalog->version());
                if (--*pending == 0) {
                    set_result(*op, *updated);
                    op->finish(AsyncStatus::Succeeded);
                }
            });
    }
    return AssetHandle<std::vector<std::string>>(op);
}

}  // namespace pelumo
