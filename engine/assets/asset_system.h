// The addressable asset system. Content comes in packs: a built-in pack shipped with the app (a
// folder with catalog.json and its bundles) and a remote pack whose catalogue lives at a
// configured URL and whose bundles are fetched into the device cache. Assets are found by
// address, label or location; a remote pack's address hides a built-in one of the same address.
//
// Every operation returns a handle (asset_handle.h) that completes on the main thread in a later
// frame, delivered through the frame loop's main-thread queue. Loading a remote asset downloads
// its bundles first when the cache lacks them. A bundle stays in memory while any asset loaded
// from it is held, and is freed when the last handle is released.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/asset_handle.h"
#include "engine/assets/asset_type_registry.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/content_fetcher.h"
#include "engine/core/main_queue.h"
#include "engine/gfx/texture.h"
#include "engine/net/http_types.h"

namespace pelumo {

struct AssetSystemConfig {
    // The built-in pack's folder (catalog.json and bundles); empty for none.
    std::filesystem::path builtin_dir;
    // The remote pack's catalogue ("http://127.0.0.1:PORT/content/catalog.json", or a file URL);
    // empty for none.
    std::string remote_catalog_url;
    std::string remote_pack_id = "content";
    // The device cache (persistent data folder / "content"); needed with a remote pack.
    std::filesystem::path cache_dir;
    // Certificate authorities for HTTPS content (PEM); empty: the system's store. Used by the
    // default fetcher; peers are always verified.
    std::string ca_file;
    // What a catalogue or bundle transfer may cost (the catalogue is kept in memory, so its size
    // is capped by the reply limit); used by the default fetcher.
    HttpLimits limits;
    // Called with a bundle's name each time a cached file is hashed for its first check in a
    // run, on the thread that hashes it (diagnostics; tests); may be empty.
    std::function<void(const std::string& bundle)> on_cache_hash;
};

class AssetSystem {
public:
    static constexpr const char* kBuiltinPack = "builtin";

    // `queue` (the frame loop's) must outlive the system. Without `fetchers`, HTTP(S) and file
    // URLs are fetched through an HTTP client of the system's own (default_fetchers.h).
    AssetSystem(AssetSystemConfig config, MainThreadQueue& queue,
                std::vector<std::shared_ptr<ContentFetcher>> fetchers = {},
                const AssetTypeRegistry& registry = AssetTypeRegistry::global());
    ~AssetSystem();
    AssetSystem(const AssetSystem&) = delete;
    AssetSystem& operator=(const AssetSystem&) = delete;

    // The system of this process while one exists (the first one made), or null.
    static AssetSystem* current();

    // ---- catalogues ----
    // Fetches the remote catalogue; the result lists the ids of packs whose catalogue changed.
    AssetHandle<std::vector<std::string>> check_for_catalog_updates();
    // Fetches, checks and swaps in the catalogues of `ids` (all remote packs when empty); the
    // result lists the ids brought in. Progress: the catalogue download.
    AssetHandle<std::vector<std::string>> update_catalogs(std::vector<std::string> ids = {});

    // ---- loads ----
    template <class T>
    AssetHandle<T> load_asset(const std::string& address) {
        return start_load(address, {}, typeid(T)).template as<T>();
    }
    template <class T>
    AssetHandle<T> load_asset(const ResourceLocation& location) {
        return start_load(location.address, location.pack, typeid(T)).template as<T>();
    }
    // Through a reference from container JSON: fails unless the address has the reference's type.
    template <class T>
    AssetHandle<T> load_asset(const AssetReference& reference) {
        return start_load(reference.address, {}, typeid(T), reference.type).template as<T>();
    }
    // Whatever object the address holds ("a plain object").
    AssetHandle<> load_object(const std::string& address);
    AssetHandle<> load_object(const ResourceLocation& location);
    AssetHandle<> load_object(const AssetReference& reference);

    // The locations of every asset with address or label `key` (of asset type `type` when given);
    // an unknown key gives an empty list.
    AssetHandle<std::vector<ResourceLocation>> load_locations(const std::string& key,
                                                              const std::string& type = {});

    // ---- downloads ----
    // Bytes still to download for what `key` (address or label) needs; fails for an unknown key.
    AssetHandle<std::int64_t> download_size(const std::string& key);
    AssetHandle<std::int64_t> download_size(const ResourceLocation& location);
    // Brings every bundle `key` needs into the device cache, with progress.
    AssetHandle<> download_dependencies(const std::string& key);
    // True, at once, when every bundle `key` needs is on the device: built-in, or in the cache
    // with its digest checked in this run. Reads no file: a cached file not checked yet counts
    // as not there (download_dependencies() checks it on the worker thread and fetches it only
    // when it fails). False for an unknown key.
    bool is_on_device(const std::string& key) const;

    // A sprite by asset name, or "atlas:sprite" for a sprite of an atlas, at once: from what is
    // loaded, else read from a bundle already on the device; null when neither has it. This is
    // what templates resolve their sprites with.
    std::shared_ptr<Sprite> find_sprite(const std::string& name);
    std::function<std::shared_ptr<Sprite>(const std::string&)> sprite_resolver();
    // An object of type T by asset name at once, the same way: from what is loaded, else read
    // from a bundle already on the device (built-in bundles always are); null when neither has
    // one of that type. What is read this way is shared while anyone holds it. Skeleton
    // components read from templates find their data through this: the first system made
    // installs itself as the skeleton library's loader.
    template <class T>
    std::shared_ptr<T> find_object(const std::string& name) {
        return std::static_pointer_cast<T>(find_object(name, typeid(T)));
    }
    std::shared_ptr<void> find_object(const std::string& name, std::type_index type);

    // ---- state ----
    std::vector<std::string> pack_ids() const;
    // The catalogue version of a pack, empty when the pack has no catalogue yet.
    std::string catalog_version(const std::string& pack) const;
    bool has_address(const std::string& address) const;
    std::size_t loaded_bundle_count() const;
    std::size_t loaded_bundle_bytes() const;
    std::size_t loaded_object_count() const;

    struct Impl;

private:
    AssetHandle<> start_load(const std::string& address, const std::string& pack,
                             std::type_index wanted, const std::string& reference_type = {});
    std::shared_ptr<Impl> impl_;
};

}  // namespace pelumo
