#include "engine/assets/asset_system.h"

#include <map>
#include <set>

#include "engine/assets/bundle_downloader.h"
#include "engine/assets/bundle_store.h"
#include "engine/assets/catalog.h"
#include "engine/assets/default_fetchers.h"
#include "engine/assets/device_cache.h"
#include "engine/assets/io_worker.h"
#include "engine/assets/sha256.h"
#include "engine/core/log.h"
#include "engine/net/http_url.h"

namespace fs = std::filesystem;

namespace pelumo {
namespace {

AssetSystem* g_current = nullptr;

using OpPtr = std::shared_ptr<detail::AssetOperation>;

OpPtr new_operation(std::string debug_name) {
    auto op = std::make_shared<detail::AssetOperation>();
    op->debug_name = std::move(debug_name);
    return op;
}

template <class R>
void set_result(detail::AssetOperation& op, R value) {
    op.result = std::make_shared<R>(std::move(value));
    op.result_type = typeid(R);
}

}  // namespace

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
          downloader(cache.get(), *worker, queue, std::move(f)) {}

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
    // Objects decoded at once for a template's sprites, shared while anyone uses them.
    std::map<std::string, std::weak_ptr<void>> decoded_now;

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
            s.path = cache ? cache->bundle_path(b) : fs::path();
        } else {
            s.path = fs::path(p.base) / b.file;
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
    void decode_into(const OpPtr& op, const Resolved& r, const BundleSource& src,
                     std::shared_ptr<const Bundle> bundle, std::type_index wanted);
    void hold_object(const OpPtr& op, const std::string& key);
    std::shared_ptr<Sprite> find_sprite(const std::string& name);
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
    void fetch_catalog(const OpPtr& op, const PackState& p, bool with_progress,
                       std::function<void(std::string text, std::string sha)> then);
    std::set<std::string> referenced_digests() const;
};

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

void AssetSystem::Impl::load_builtin() {
    if (!config.builtin_dir.empty()) {
        PackState p;
        p.id = kBuiltinPack;
        p.base = config.builtin_dir.string();
        const auto path = config.builtin_dir / "catalog.json";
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

void AssetSystem::Impl::load(const OpPtr& op, const std::string& address,
                             const std::string& pack_id, std::type_index wanted,
                             const std::string& reference_type) {
    const Resolved r = resolve(address, pack_id);
    if (!r.asset)
        return fail(op, "no asset at this address");
    if (!reference_type.empty() && r.asset->type != reference_type) {
        return fail(op, "the reference asks for a " + reference_type + " but the asset is a " +
                            r.asset->type);
    }
    const auto* type = registry.find(r.asset->type);
    if (!type)
        return fail(op, "no decoder for asset type \"" + r.asset->type + "\"");
    if (wanted != typeid(void) && type->object_type != wanted) {
        return fail(op, "the asset is a " + r.asset->type + ", not the type asked for");
    }
    const CatalogBundle* bundle = r.catalog->find_bundle(r.asset->bundle);
    const BundleSource src = source(*r.pack, *bundle);
    const std::string key = src.key() + "\n" + address;
    if (objects.count(key))
        return hold_object(op, key);
    std::weak_ptr<Impl> self = weak_from_this();
    ensure(op, sources(*r.pack, r.catalog->with_dependencies({bundle->name})),
           [self, op, r, src, wanted](const std::string& error) {
               auto impl = self.lock();
               if (!impl)
                   return;
               if (!error.empty())
                   return fail(op, error);
               impl->store.acquire(src, [self, op, r, src, wanted](std::shared_ptr<const Bundle> b,
                                                                   const std::string& e) {
                   auto impl = self.lock();
                   if (!impl)
                       return;
                   if (!b)
                       return fail(op, e);
                   impl->decode_into(op, r, src, std::move(b), wanted);
               });
           });
}

void AssetSystem::Impl::decode_into(const OpPtr& op, const Resolved& r, const BundleSource& src,
                                    std::shared_ptr<const Bundle> bundle, std::type_index wanted) {
    const std::string key = src.key() + "\n" + r.asset->address;
    if (objects.count(key)) {  // another load finished first
        store.release(src.key());
        return hold_object(op, key);
    }
    const BundleEntry* entry = bundle->find(r.asset->address);
    const auto* type = entry ? registry.find(entry->type) : nullptr;
    std::string error;
    std::shared_ptr<void> object;
    if (!entry) {
        error = "bundle \"" + src.bundle.name + "\" does not hold it";
    } else if (!type || (wanted != typeid(void) && type->object_type != wanted)) {
        error = "bundle \"" + src.bundle.name + "\" holds it as a " + entry->type;
    } else {
        const auto exists = [this](const AssetReference& ref) {
            const Resolved target = resolve(ref.address, {});
            return target.asset && target.asset->type == ref.type;
        };
        DecodeInput in{entry->address, r.asset->name, entry->type,      bundle->payload(*entry),
                       entry->meta,    exists,        sprite_resolver()};
        try {
            object = type->decode(in, &error);
        } catch (const std::exception& ex) {
            object = nullptr;
            error = std::string("cannot be decoded: ") + ex.what();
        }
        if (!object && error.empty())
            error = "cannot be decoded";
    }
    if (!object) {
        store.release(src.key());
        return fail(op, error);
    }
    objects[key] = LoadedObject{std::move(object), type->object_type, r.asset->name, src.key(), 0};
    hold_object(op, key);
}

void AssetSystem::Impl::hold_object(const OpPtr& op, const std::string& key) {
    LoadedObject& o = objects.at(key);
    op->result = o.object;
    op->result_type = o.type;
    op->object_name = o.name;
    if (op->released) {  // given back before it arrived
        if (o.refs == 0)
            release_object(key);
        return op->finish(AsyncStatus::Failed);
    }
    ++o.refs;
    std::weak_ptr<Impl> self = weak_from_this();
    op->on_release = [self, key] {
        if (auto impl = self.lock())
            impl->release_object(key);
    };
    op->finish(AsyncStatus::Succeeded);
}

std::shared_ptr<Sprite> AssetSystem::Impl::find_sprite(const std::string& name) {
    const auto colon = name.find(':');
    const std::string atlas_name =
        colon == std::string::npos ? std::string() : name.substr(0, colon);
    for (const auto& [key, o] : objects) {
        if (atlas_name.empty() && o.type == typeid(Sprite) && o.name == name) {
            return std::static_pointer_cast<Sprite>(o.object);
        }
        if (!atlas_name.empty() && o.type == typeid(SpriteAtlas) && o.name == atlas_name) {
            return std::static_pointer_cast<SpriteAtlas>(o.object)->get_sprite(
                name.substr(colon + 1));
        }
    }
    if (atlas_name.empty())
        return std::static_pointer_cast<Sprite>(decode_now(name, typeid(Sprite)));
    auto atlas = std::static_pointer_cast<SpriteAtlas>(decode_now(atlas_name, typeid(SpriteAtlas)));
    return atlas ? atlas->get_sprite(name.substr(colon + 1)) : nullptr;
}

// A synchronous decode for what a copy needs at once; only from bundles already on the device.
std::shared_ptr<void> AssetSystem::Impl::decode_now(const std::string& address,
                                                    std::type_index wanted) {
    const Resolved r = resolve(address, {});
    const auto* type = r.asset ? registry.find(r.asset->type) : nullptr;
    if (!type || type->object_type != wanted)
        return nullptr;
    const BundleSource src = source(*r.pack, *r.catalog->find_bundle(r.asset->bundle));
    const std::string key = src.key() + "\n" + address;
    if (auto it = decoded_now.find(key); it != decoded_now.end()) {
        if (auto object = it->second.lock())
            return object;
    }
    if (src.remote && !(cache && cache->has_bundle(src.bundle)))
        return nullptr;
    std::string error;
    auto bundle = store.peek(src.key());
    if (!bundle)
        bundle = read_bundle_file(src, &error);
    const BundleEntry* entry = bundle ? bundle->find(address) : nullptr;
    if (!entry || entry->type != r.asset->type) {
        Log::warn("assets: " + address +
                  " cannot be read now: " + (error.empty() ? "not in its bundle" : error));
        return nullptr;
    }
    DecodeInput in{
        entry->address, r.asset->name, entry->type, bundle->payload(*entry), entry->meta, {}, {}};
    in.reference_exists = [](const AssetReference&) { return true; };
    std::shared_ptr<void> object;
    try {
        object = type->decode(in, &error);
    } catch (const std::exception& ex) {
        error = ex.what();
    }
    if (!object) {
        Log::warn("assets: " + address + " cannot be decoded: " + error);
        return nullptr;
    }
    std::erase_if(decoded_now, [](const auto& entry) { return entry.second.expired(); });
    decoded_now[key] = object;
    return object;
}

void AssetSystem::Impl::release_object(const std::string& key) {
    auto it = objects.find(key);
    if (it == objects.end())
        return;
    if (--it->second.refs > 0)
        return;
    store.release(it->second.bundle_key);
    objects.erase(it);
}

void AssetSystem::Impl::ensure(const OpPtr& op, const std::vector<BundleSource>& needed,
                               std::function<void(const std::string&)> then) {
    const auto missing = downloader.missing(needed);
    op->total_bytes = BundleDownloader::total_bytes(missing);
    op->downloaded_bytes = 0;
    std::weak_ptr<detail::AssetOperation> weak_op = op;
    const auto id = downloader.ensure(
        missing,
        [weak_op](std::uint64_t bytes) {
            if (auto o = weak_op.lock())
                o->downloaded_bytes = bytes;
        },
        std::move(then));
    std::weak_ptr<Impl> self = weak_from_this();
    op->on_release = [self, id] {
        if (auto impl = self.lock())
            impl->downloader.cancel(id);
    };
}

void AssetSystem::Impl::fetch_catalog(const OpPtr& op, const PackState& p, bool with_progress,
                                      std::function<void(std::string, std::string)> then) {
    ContentFetcher* fetcher = downloader.fetcher_for(p.base);
    if (!fetcher)
        return later([op, url = p.base] { fail(op, "no way to fetch " + url); });
    std::weak_ptr<detail::AssetOperation> weak_op = op;
    ContentFetcher::Progress progress;
    if (with_progress) {
        progress = [weak_op](std::uint64_t received, std::uint64_t total) {
            if (auto o = weak_op.lock()) {
                o->total_bytes = total;
                o->downloaded_bytes = total ? std::min(received, total) : 0;
            }
        };
    }
    std::weak_ptr<Impl> self = weak_from_this();
    const auto id = fetcher->fetch(
        p.base, std::move(progress),
        [self, op, url = p.base, then = std::move(then)](FetchResult result) {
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
            const std::string sha = sha256_hex(result.body);
            then(std::move(result.body), sha);
        });
    op->on_release = [fetcher, id, self] {
        if (self.lock())
            fetcher->cancel(id);
    };
}

std::set<std::string> AssetSystem::Impl::referenced_digests() const {
    std::set<std::string> keep = downloader.in_flight();
    for (const auto& p : packs) {
        if (!p.catalog || !p.remote)
            continue;
        for (const auto& b : p.catalog->bundles()) keep.insert(b.sha256);
    }
    return keep;
}

// ---- AssetSystem ----

AssetSystem::AssetSystem(AssetSystemConfig config, MainThreadQueue& queue,
                         std::vector<std::shared_ptr<ContentFetcher>> fetchers,
                         const AssetTypeRegistry& registry) {
    if (fetchers.empty())
        fetchers = default_content_fetchers(queue, config.ca_file);
    impl_ = std::make_shared<Impl>(std::move(config), queue, std::move(fetchers), registry);
    impl_->load_catalogs();
    if (!g_current)
        g_current = this;
}

AssetSystem::~AssetSystem() {
    if (g_current == this)
        g_current = nullptr;
}

AssetSystem* AssetSystem::current() {
    return g_current;
}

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
    auto pending = std::make_shared<std::size_t>(remote.size());
    std::weak_ptr<Impl> self = impl_;
    for (const PackState* p : remote) {
        impl_->fetch_catalog(
            op, *p, false, [self, op, id = p->id, changed, pending](std::string, std::string sha) {
                auto impl = self.lock();
                if (!impl)
                    return;
                const PackState* now = impl->pack(id);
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
                if (!impl->cache->write_catalog(id, text, &error)) {
                    return Impl::fail(op, "cannot store the catalogue of \"" + id + "\": " + error);
                }
                // Swapped in as a whole: loads already started keep the catalogue they began with.
                auto cat = Catalog::parse(text, &error);
                now->catalog = std::make_shared<const Catalog>(std::move(*cat));
                now->catalog_sha = sha;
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

AssetHandle<> AssetSystem::start_load(const std::string& address, const std::string& pack,
                                      std::type_index wanted, const std::string& reference_type) {
    auto op = new_operation(address);
    std::weak_ptr<Impl> self = impl_;
    // Marks a handle given back before the load began; hold_object() sees it.
    op->on_release = [] {};
    impl_->later([self, op, address, pack, wanted, reference_type] {
        auto impl = self.lock();
        if (!impl)
            return;
        if (op->released)
            return op->finish(AsyncStatus::Failed);
        impl->load(op, address, pack, wanted, reference_type);
    });
    return AssetHandle<>(op);
}

AssetHandle<> AssetSystem::load_object(const std::string& address) {
    return start_load(address, {}, typeid(void));
}

AssetHandle<> AssetSystem::load_object(const ResourceLocation& location) {
    return start_load(location.address, location.pack, typeid(void));
}

AssetHandle<> AssetSystem::load_object(const AssetReference& reference) {
    return start_load(reference.address, {}, typeid(void), reference.type);
}

AssetHandle<std::vector<ResourceLocation>> AssetSystem::load_locations(const std::string& key,
                                                                       const std::string& type) {
    auto op = new_operation("locations of " + key);
    std::weak_ptr<Impl> self = impl_;
    impl_->later([self, op, key, type] {
        auto impl = self.lock();
        if (!impl)
            return;
        std::vector<ResourceLocation> out;
        std::set<std::string> addresses;
        for (const auto& p : impl->packs) {
            if (!p.catalog)
                continue;
            for (const auto* a : p.catalog->match_key(key)) {
                if (!type.empty() && a->type != type)
                    continue;
                if (!addresses.insert(a->address).second)
                    continue;
                out.push_back({p.id, a->address, a->name, a->type, a->bundle});
            }
        }
        set_result(*op, std::move(out));
        op->finish(AsyncStatus::Succeeded);
    });
    return AssetHandle<std::vector<ResourceLocation>>(op);
}

AssetHandle<std::int64_t> AssetSystem::download_size(const std::string& key) {
    auto op = new_operation("download size of " + key);
    std::weak_ptr<Impl> self = impl_;
    impl_->later([self, op, key] {
        auto impl = self.lock();
        if (!impl)
            return;
        std::vector<BundleSource> needed;
        if (!impl->sources_for_key(key, needed)) {
            return Impl::fail(op, "no asset or label \"" + key + "\"");
        }
        const auto bytes = BundleDownloader::total_bytes(impl->downloader.missing(needed));
        set_result(*op, static_cast<std::int64_t>(bytes));
        op->finish(AsyncStatus::Succeeded);
    });
    return AssetHandle<std::int64_t>(op);
}

AssetHandle<std::int64_t> AssetSystem::download_size(const ResourceLocation& location) {
    auto op = new_operation("download size of " + location.address);
    std::weak_ptr<Impl> self = impl_;
    impl_->later([self, op, location] {
        auto impl = self.lock();
        if (!impl)
            return;
        const auto r = impl->resolve(location.address, location.pack);
        if (!r.asset)
            return Impl::fail(op, "no asset at this location");
        const auto needed = impl->sources(*r.pack, r.catalog->with_dependencies({r.asset->bundle}));
        const auto bytes = BundleDownloader::total_bytes(impl->downloader.missing(needed));
        set_result(*op, static_cast<std::int64_t>(bytes));
        op->finish(AsyncStatus::Succeeded);
    });
    return AssetHandle<std::int64_t>(op);
}

AssetHandle<> AssetSystem::download_dependencies(const std::string& key) {
    auto op = new_operation("download of " + key);
    std::weak_ptr<Impl> self = impl_;
    op->on_release = [] {};
    impl_->later([self, op, key] {
        auto impl = self.lock();
        if (!impl)
            return;
        if (op->released)
            return op->finish(AsyncStatus::Failed);
        std::vector<BundleSource> needed;
        if (!impl->sources_for_key(key, needed)) {
            return Impl::fail(op, "no asset or label \"" + key + "\"");
        }
        impl->ensure(op, needed, [op](const std::string& error) {
            if (!error.empty())
                return Impl::fail(op, error);
            op->finish(AsyncStatus::Succeeded);
        });
    });
    return AssetHandle<>(op);
}

std::vector<std::string> AssetSystem::pack_ids() const {
    std::vector<std::string> out;
    for (const auto& p : impl_->packs) out.push_back(p.id);
    return out;
}

std::string AssetSystem::catalog_version(const std::string& pack) const {
    const PackState* p = impl_->pack(pack);
    return p && p->catalog ? p->catalog->version() : std::string();
}

bool AssetSystem::has_address(const std::string& address) const {
    return impl_->resolve(address, {}).asset != nullptr;
}

std::shared_ptr<Sprite> AssetSystem::find_sprite(const std::string& name) {
    return impl_->find_sprite(name);
}

std::function<std::shared_ptr<Sprite>(const std::string&)> AssetSystem::sprite_resolver() {
    return impl_->sprite_resolver();
}

std::size_t AssetSystem::loaded_bundle_count() const {
    return impl_->store.count();
}
std::size_t AssetSystem::loaded_bundle_bytes() const {
    return impl_->store.memory_bytes();
}
std::size_t AssetSystem::loaded_object_count() const {
    return impl_->objects.size();
}

}  // namespace pelumo
