// Inside the asset system (not for other code): the packs and their catalogues, the objects
// loaded now, and the pieces every operation shares. The operations are split by subject:
// asset_system.cpp (loads, sizes, downloads), asset_catalog_updates.cpp (catalogues),
// asset_sprite_lookup.cpp (sprites and other objects by name, at once, for templates).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/asset_system.h"
#include "engine/assets/bundle_downloader.h"
#include "engine/assets/bundle_store.h"
#include "engine/assets/catalog.h"
#include "engine/assets/device_cache.h"
#include "engine/assets/io_worker.h"
#include "engine/core/log.h"

namespace pelumo {

using OpPtr = std::shared_ptr<detail::AssetOperation>;

inline OpPtr new_operation(std::string debug_name) {
    auto op = std::make_shared<detail::AssetOperation>();
    op->debug_name = std::move(debug_name);
    return op;
}

template <class R>
void set_result(detail::AssetOperation& op, R value) {
    op.result = std::make_shared<R>(std::move(value));
    op.result_type = typeid(R);
}

// How a picture decoded from `address` of a bundle reads its bytes again: from the file of
// `index` (a bundle without its bytes), checked; empty without an index.
inline Texture::Reread reread_entry(std::shared_ptr<const Bundle> index, std::string address) {
    if (!index || index->holds_bytes())
        return {};
    return [index = std::move(index), address = std::move(address)](
               std::string& why) -> std::optional<std::vector<std::byte>> {
        const BundleEntry* entry = index->find(address);
        auto payload = entry ? index->read(*entry, &why) : std::nullopt;
        if (!payload)
            return std::nullopt;
        return std::move(*payload).take();
    };
}

struct PackState {
    std::string id;
    bool remote = false;
    std::string base;  // the catalogue URL (remote) or the pack folder (built-in)
    std::shared_ptr<const Catalog> catalog;
    std::string catalog_sha;
};

struct LoadedObject {
    std::shared_ptr<void> object;
    std::type_index type = typeid(void);
    std::string name;
    std::string bundle_key;
    int refs = 0;
    // Pictures decoded ahead on the worker for this template, kept while it is loaded so that
    // copying it finds them decoded.
    std::vector<std::shared_ptr<void>> pictures;
};

struct AssetSystem::Impl : std::enable_shared_from_this<AssetSystem::Impl> {
    Impl(AssetSystemConfig cfg, MainThreadQueue& q, std::vector<std::shared_ptr<ContentFetcher>> f,
         const AssetTypeRegistry& reg)
        : config(std::move(cfg)),
          queue(q),
          registry(reg),
          cache(config.cache_dir.empty() ? nullptr
                                         : std::make_unique<DeviceCache>(config.cache_dir)),
          worker(std::make_unique<IoWorker>()),
          store(cache.get(), *worker, queue),
          downloader(cache.get(), *worker, queue, std::move(f)) {
        if (cache && config.on_cache_hash)
            cache->set_hash_observer(
                [observe = config.on_cache_hash](const CatalogBundle& b) { observe(b.name); });
    }

    ~Impl() {
        // Stop the worker first: its jobs refer to the cache, the store and the downloader.
        worker.reset();
    }

    AssetSystemConfig config;
    MainThreadQueue& queue;
    const AssetTypeRegistry& registry;
    std::unique_ptr<DeviceCache> cache;
    std::unique_ptr<IoWorker> worker;
    BundleStore store;
    BundleDownloader downloader;
    std::vector<PackState> packs;                 // look-up order: remote first, then built-in
    std::map<std::string, LoadedObject> objects;  // by bundle key + "\n" + address
    // Objects decoded at once for a template's sprites or a skeleton, shared while anyone uses
    // them; and the entries (bundle key + "\n" + address) that cannot be decoded, not tried again.
    std::map<std::string, std::weak_ptr<void>> decoded_now;
    std::set<std::string> undecodable;

    // Runs `task` in a later frame, unless the system is gone by then.
    void later(std::function<void()> task) {
        std::weak_ptr<Impl> self = weak_from_this();
        queue.post([self, task = std::move(task)] {
            if (self.lock())
                task();
        });
    }

    static void fail(const OpPtr& op, const std::string& why) {
        op->error = why;
        // A handle given back early is no failure worth an error line.
        if (!op->released)
            Log::error("assets: " + op->debug_name + ": " + why);
        op->finish(AsyncStatus::Failed);
    }

    // ---- packs ----
    void load_catalogs();
    void load_builtin();
    PackState* pack(const std::string& id) {
        for (auto& p : packs) {
            if (p.id == id)
                return &p;
        }
        return nullptr;
    }
    struct Resolved {
        const PackState* pack = nullptr;
        std::shared_ptr<const Catalog> catalog;
        const CatalogAsset* asset = nullptr;
    };
    Resolved resolve(const std::string& address, const std::string& pack_id) const {
        for (const auto& p : packs) {
            if (!p.catalog || (!pack_id.empty() && p.id != pack_id))
                continue;
            if (const auto* a = p.catalog->find_address(address))
                return {&p, p.catalog, a};
        }
        return {};
    }
    BundleSource source(const PackState& p, const CatalogBundle& b) const {
        BundleSource s;
        s.pack = p.id;
        s.remote = p.remote;
        s.bundle = b;
        if (p.remote) {
            s.url = resolve_url(p.base, b.file);
            s.path = cache ? cache->bundle_path(b) : std::filesystem::path();
        } else {
            s.path = std::filesystem::path(p.base) / b.file;
        }
        return s;
    }
    std::vector<BundleSource> sources(const PackState& p,
                                      const std::vector<const CatalogBundle*>& bundles) const {
        std::vector<BundleSource> out;
        for (const auto* b : bundles) out.push_back(source(p, *b));
        return out;
    }
    // What `key` needs across packs; false when no pack knows the key.
    bool sources_for_key(const std::string& key, std::vector<BundleSource>& out) const {
        bool known = false;
        std::set<std::string> addresses;  // an address of an earlier pack hides later ones
        for (const auto& p : packs) {
            if (!p.catalog)
                continue;
            std::vector<std::string> names;
            for (const auto* a : p.catalog->match_key(key)) {
                if (!addresses.insert(a->address).second)
                    continue;
                known = true;
                names.push_back(a->bundle);
            }
            for (auto& s : sources(p, p.catalog->with_dependencies(names))) out.push_back(s);
        }
        return known;
    }

    // ---- loads ----
    void load(const OpPtr& op, const std::string& address, const std::string& pack_id,
              std::type_index wanted, const std::string& reference_type);
    // Reads the bundle and decodes the asset; a remote bundle found damaged is fetched again once
    // when `may_fetch_again`.
    void acquire_and_decode(const OpPtr& op, const Resolved& r, const BundleSource& src,
                            std::type_index wanted, const std::vector<BundleSource>& needed,
                            bool may_fetch_again);
    void decode_into(const OpPtr& op, const Resolved& r, const BundleSource& src,
                     std::shared_ptr<const Bundle> bundle, std::type_index wanted);
    // For a template (or scene): decodes the pictures it names on the worker thread first, then
    // decode_into; anything else goes to decode_into at once.
    void decode_pictures_then_template(const OpPtr& op, const Resolved& r, const BundleSource& src,
                                       std::shared_ptr<const Bundle> bundle,
                                       std::type_index wanted);
    void hold_object(const OpPtr& op, const std::string& key);
    std::shared_ptr<Sprite> find_sprite(const std::string& name);
    std::shared_ptr<void> find_object(const std::string& name, std::type_index type);
    std::shared_ptr<void> decode_now(const std::string& address, std::type_index wanted);
    std::function<std::shared_ptr<Sprite>(const std::string&)> sprite_resolver() {
        std::weak_ptr<Impl> self = weak_from_this();
        return [self](const std::string& name) -> std::shared_ptr<Sprite> {
            auto impl = self.lock();
            return impl ? impl->find_sprite(name) : nullptr;
        };
    }
    void release_object(const std::string& key);

    // ---- downloads and catalogues ----
    void ensure(const OpPtr& op, const std::vector<BundleSource>& needed,
                std::function<void(const std::string&)> then);
    // Finishes `op` with the bytes `needed` still wants, once the cached files are checked.
    void size_after_check(const OpPtr& op, const std::vector<BundleSource>& needed);
    void fetch_catalog(const OpPtr& op, const PackState& p, bool with_progress,
                       std::function<void(std::string text, std::string sha)> then);
    std::set<std::string> referenced_digests() const;
};

}  // namespace pelumo
