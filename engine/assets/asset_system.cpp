// The asset system's loads (by address, location and reference), download sizes and downloads,
// and the handles' reference counts that keep bundles in memory.
#include "engine/assets/asset_system.h"

#include "engine/assets/asset_system_impl.h"
#include "engine/assets/default_fetchers.h"
#include "engine/core/log.h"
#include "engine/skeleton/skeleton_library.h"

namespace pelumo {
namespace {

// Turns addresses, locations and references into decoded objects that stay in memory while handles
// hold them, and answers look-ups, download sizes and downloads. The public calls that return a
// handle create an operation and queue the work with later(). A load then goes through load(),
// ensure() for the files, acquire_and_decode() for the bundle, decode_into() for the object and
// hold_object() for the result. Each entry in `objects` owns one store reference on its bundle,
// and its refs count the operations holding it. Queued steps keep the Impl weakly and do nothing
// once the system is gone.
AssetSystem* g_current = nullptr;

}  // namespace

// Everything the catalogue can rule out fails here, before any download starts.
void AssetSystem::Impl::load(const OpPtr& op, const std::string& address,
                             const std::string& pack_id, std::type_index wanted,
                             const std::string& reference_type) {
    const Resolved r = resolve(address, pack_id);
    if (!r.asset)
        return fail(op, "no asset at this address");
    // This compares the catalogue's type name, while `wanted` below is compared with the C++ type
    // the decoder makes.
    if (!reference_type.empty() && r.asset->type != reference_type) {
        return fail(op, "the reference asks for a " + reference_type + " but the asset is a " +
                            r.asset->type);
    }
    const auto* type = registry.find(r.asset->type);
    if (!type)
        return fail(op, "no decoder for asset type \"" + r.asset->type + "\"");
    // typeid(void) stands for any type; the untyped load_object() calls pass it.
    if (wanted != typeid(void) && type->object_type != wanted) {
        return fail(op, "the asset is a " + r.asset->type + ", not the type asked for");
    }
    const CatalogBundle* bundle = r.catalog->find_bundle(r.asset->bundle);
    const BundleSource src = source(*r.pack, *bundle);
    const std::string key = src.key() + "\n" + address;
    // An object already loaded needs neither files nor decoding. The type checks come first
    // because hold_object() makes none.
    if (objects.count(key))
        return hold_object(op, key);
    // The bundles it depends on are fetched too, but only the asset's own bundle is acquired from
    // the store afterwards.
    const auto needed = sources(*r.pack, r.catalog->with_dependencies({bundle->name}));
    std::weak_ptr<Impl> self = weak_from_this();
    ensure(op, needed, [self, op, r, src, wanted, needed](const std::string& error) {
        auto impl = self.lock();
        if (!impl)
            return;
        if (!error.empty())
            return fail(op, error);
        impl->acquire_and_decode(op, r, src, wanted, needed, true);
    });
}

// Acquires the bundle and passes it on for decoding. may_fetch_again is true on the first pass and
// false on the second, so a bundle that fails both times ends the load with the second error
// instead of looping.
void AssetSystem::Impl::acquire_and_decode(const OpPtr& op, const Resolved& r,
                                           const BundleSource& src, std::type_index wanted,
                                           const std::vector<BundleSource>& needed,
                                           bool may_fetch_again) {
    std::weak_ptr<Impl> self = weak_from_this();
    store.acquire(src, [self, op, r, src, wanted, needed, may_fetch_again](
                           std::shared_ptr<const Bundle> b, const std::string& e) {
        auto impl = self.lock();
        if (!impl)
            return;
        // The store reference gained here passes to decode_into(), which either leaves it to the
        // new object or gives it back.
        if (b)
            return impl->decode_pictures_then_template(op, r, src, std::move(b), wanted);
        // A cached copy that fails its check is gone from the cache by now: fetch it once more,
        // so the load still succeeds when the server has a good copy.
        if (!may_fetch_again || !src.remote || !impl->cache || op->released)
            return fail(op, e);
        Log::warn("assets: " + op->debug_name + ": " + e + "; fetching it again");
        // Asks for the whole list again; what the cache still holds need not be fetched a second
        // time.
        impl->ensure(op, needed, [self, op, r, src, wanted, needed](const std::string& error) {
            auto impl = self.lock();
            if (!impl)
                return;
            if (!error.empty())
                return fail(op, error);
            impl->acquire_and_decode(op, r, src, wanted, needed, false);
        });
    });
}

// Expects one store reference on src taken for this call. It goes to the new entry in `objects` on
// success and is released on the other paths, so the store's count matches the entries.
void AssetSystem::Impl::decode_into(const OpPtr& op, const Resolved& r, const BundleSource& src,
                                    std::shared_ptr<const Bundle> bundle, std::type_index wanted) {
    const std::string key = src.key() + "\n" + r.asset->address;
    if (objects.count(key)) {  // another load finished first
        // The existing entry already owns a reference to this bundle, so the one acquired for this
        // load is surplus.
        store.release(src.key());
        return hold_object(op, key);
    }
    const BundleEntry* entry = bundle->find(r.asset->address);
    // Looked up from the bundle's own entry, which may name another type than the catalogue did,
    // so `wanted` is checked again below.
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
        // A bundle in use already gives its index only: the payload comes from the file.
        if (auto payload = bundle->read(*entry, &error)) {
            DecodeInput in{entry->address, r.asset->name, entry->type,      payload->bytes(),
                           entry->meta,    exists,        sprite_resolver()};
            // The object gets a way to read its bytes again through the bundle's index, so it need
            // not keep a copy of them.
            in.reread = reread_entry(store.index(src.key()), entry->address);
            // An exception from a decoder must not leave this method, or the bundle would stay
            // acquired and the operation would never finish.
            try {
                object = type->decode(in, &error);
            } catch (const std::exception& ex) {
                object = nullptr;
                error = std::string("cannot be decoded: ") + ex.what();
            }
            if (!object && error.empty())
                error = "cannot be decoded";
        }
    }
    if (!object) {
        store.release(src.key());
        return fail(op, error);
    }
    // refs starts at 0 and hold_object() makes it 1. The empty last field is the list of pictures,
    // which decode_pictures_then_template() fills after this method returns.
    objects[key] =
        LoadedObject{std::move(object), type->object_type, r.asset->name, src.key(), 0, {}};
    hold_object(op, key);
}

// Gives op the object under key, which must be in `objects`. Each operation counts once, however
// many copies of its handle exist.
void AssetSystem::Impl::hold_object(const OpPtr& op, const std::string& key) {
    LoadedObject& o = objects.at(key);
    op->result = o.object;
    op->result_type = o.type;
    op->object_name = o.name;
    if (op->released) {  // given back before it arrived
        // Nobody took the object, so without this it would stay loaded with no handle left to
        // release it.
        if (o.refs == 0)
            release_object(key);
        return op->finish(AsyncStatus::Failed);
    }
    ++o.refs;
    std::weak_ptr<Impl> self = weak_from_this();
    // Replaces the cancel function that ensure() set: from now on, releasing the handle gives back
    // the object rather than stopping a download.
    op->on_release = [self, key] {
        if (auto impl = self.lock())
            impl->release_object(key);
    };
    // Comes last because finish() runs the completion callbacks, and one of them may release the
    // handle at once; the count and on_release must be in place by then.
    op->finish(AsyncStatus::Succeeded);
}

// With two loads of one address refs is 2: the first release leaves 1 and keeps the object, the
// second reaches 0 and drops the entry with its bundle reference. The object itself lives on while
// someone still has a shared pointer to it.
void AssetSystem::Impl::release_object(const std::string& key) {
    auto it = objects.find(key);
    if (it == objects.end())
        return;
    if (--it->second.refs > 0)
        return;
    store.release(it->second.bundle_key);
    objects.erase(it);
}

// Brings the needed bundles onto the device and calls `then` with an empty string on success or
// the error text otherwise.
void AssetSystem::Impl::ensure(const OpPtr& op, const std::vector<BundleSource>& needed,
                               std::function<void(const std::string&)> then) {
    // Until the cached files are checked (on the worker), the size is what is not known to be
    // there; it drops to what is really fetched once they are.
    op->total_bytes = BundleDownloader::total_bytes(downloader.missing(needed));
    // Reset because a load may come through here twice, when a bundle has to be fetched again.
    op->downloaded_bytes = 0;
    // The progress callbacks hold the operation weakly, so they do not keep it alive themselves.
    std::weak_ptr<detail::AssetOperation> weak_op = op;
    const auto id = downloader.ensure(
        needed,
        [weak_op](std::uint64_t bytes) {
            if (auto o = weak_op.lock())
                o->downloaded_bytes = bytes;
        },
        std::move(then),
        [weak_op](std::uint64_t bytes) {
            if (auto o = weak_op.lock())
                o->total_bytes = bytes;
        });
    std::weak_ptr<Impl> self = weak_from_this();
    // Takes effect for a handle released during the download; the id ties it to this request
    // alone.
    op->on_release = [self, id] {
        if (auto impl = self.lock())
            impl->downloader.cancel(id);
    };
}

// Waits for the cached files to be checked before adding up what is missing, so a damaged copy is
// counted as a download and a good one is not.
void AssetSystem::Impl::size_after_check(const OpPtr& op, const std::vector<BundleSource>& needed) {
    std::weak_ptr<Impl> self = weak_from_this();
    downloader.check_cached(needed, [self, op, needed] {
        auto impl = self.lock();
        if (!impl)
            return;
        const auto bytes = BundleDownloader::total_bytes(impl->downloader.missing(needed));
        // The cast makes the stored type the one in AssetHandle<std::int64_t>; result() returns
        // null when the two differ.
        set_result(*op, static_cast<std::int64_t>(bytes));
        op->finish(AsyncStatus::Succeeded);
    });
}

// ---- AssetSystem ----

AssetSystem::AssetSystem(AssetSystemConfig config, MainThreadQueue& queue,
                         std::vector<std::shared_ptr<ContentFetcher>> fetchers,
                         const AssetTypeRegistry& registry) {
    // Must come before config is moved into the Impl, since it reads ca_file and limits from it.
    if (fetchers.empty())
        fetchers = default_content_fetchers(queue, config.ca_file, config.limits);
    // Held by a shared pointer because the Impl's callbacks use weak_from_this().
    impl_ = std::make_shared<Impl>(std::move(config), queue, std::move(fetchers), registry);
    impl_->load_catalogs();
    // Only the first system becomes the current one; one created while it exists leaves both
    // g_current and the skeleton loader alone.
    if (!g_current) {
        g_current = this;
        // Skeleton components read from templates name their data by asset name.
        SkeletonLibrary::global().set_loader(
            [](const std::string& name) -> std::shared_ptr<const SkeletonData> {
                // Asked for at each call rather than captured, so the loader returns null instead
                // of using a destroyed system.
                AssetSystem* system = AssetSystem::current();
                return system ? system->find_object<const SkeletonData>(name) : nullptr;
            });
    }
}

// No other system takes over: current() is null until a new one is constructed.
AssetSystem::~AssetSystem() {
    if (g_current == this)
        g_current = nullptr;
}

AssetSystem* AssetSystem::current() {
    return g_current;
}

// Returns before anything is looked up, so even an unknown address is reported through the handle.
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
        // Released while still queued: it ends as Failed without touching the catalogue or the
        // network.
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

// The reference's type must equal the catalogue's type name, or the load fails.
AssetHandle<> AssetSystem::load_object(const AssetReference& reference) {
    return start_load(reference.address, {}, typeid(void), reference.type);
}

// Finding nothing is a success with an empty list, unlike download_size(), which fails for an
// unknown key.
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
                // The remote pack comes first in `packs`, so its asset is the one listed when the
                // built-in pack has the same address.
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

// Counts the bytes still to be fetched, dependencies included; 0 means that nothing is missing.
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
        impl->size_after_check(op, needed);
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
        impl->size_after_check(
            op, impl->sources(*r.pack, r.catalog->with_dependencies({r.asset->bundle})));
    });
    return AssetHandle<std::int64_t>(op);
}

// Only puts files on the device: no bundle is acquired and nothing is decoded, so releasing the
// handle afterwards frees no object.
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

// Answers at once and does not start the check of cached files that download_size() waits for, so
// a cached bundle not yet checked may still count as missing. An unknown key gives false.
bool AssetSystem::is_on_device(const std::string& key) const {
    std::vector<BundleSource> needed;
    return impl_->sources_for_key(key, needed) && impl_->downloader.missing(needed).empty();
}

std::vector<std::string> AssetSystem::pack_ids() const {
    std::vector<std::string> out;
    for (const auto& p : impl_->packs) out.push_back(p.id);
    return out;
}

// Empty for an unknown pack and for one whose catalogue could not be loaded.
std::string AssetSystem::catalog_version(const std::string& pack) const {
    const PackState* p = impl_->pack(pack);
    return p && p->catalog ? p->catalog->version() : std::string();
}

// Looks in the catalogues only; the bundle may still have to be downloaded.
bool AssetSystem::has_address(const std::string& address) const {
    return impl_->resolve(address, {}).asset != nullptr;
}

// A name such as "ui:coin" asks for the sprite "coin" of the atlas "ui"; without a colon the whole
// name is a sprite's address.
std::shared_ptr<Sprite> AssetSystem::find_sprite(const std::string& name) {
    return impl_->find_sprite(name);
}

std::function<std::shared_ptr<Sprite>(const std::string&)> AssetSystem::sprite_resolver() {
    return impl_->sprite_resolver();
}

// May read and decode on the calling thread, but never downloads. What it decodes is remembered
// only weakly, so the caller must keep the pointer.
std::shared_ptr<void> AssetSystem::find_object(const std::string& name, std::type_index type) {
    return impl_->find_object(name, type);
}

std::size_t AssetSystem::loaded_bundle_count() const {
    return impl_->store.count();
}
std::size_t AssetSystem::loaded_bundle_bytes() const {
    return impl_->store.memory_bytes();
}
// Objects decoded at once by find_object() are not in this count, as they never enter `objects`.
std::size_t AssetSystem::loaded_object_count() const {
    return impl_->objects.size();
}

}  // namespace pelumo
