// `DynamicSourceManager`: every load of content by the logic goes through here. Single assets by
// address (optionally cached), batches (a label, or the operations a content container hands
// over) cached whole, synchronous look-ups of cached assets and of sprites inside cached atlases,
// one-use loads through asset references, download-size estimates and downloads.
//
// The cache is keyed by the loaded object's own name (from the catalogue), not by the address it
// was loaded by; at most one handle per name. Whoever cached a batch keeps the list of names it
// got back and hands exactly that list to ReleaseCaches.
//
//   DynamicSourceManager::instance()->LoadAssetsByLabelAsync("ReadHall", [](auto names) { ... });
//   auto sprite = DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>("Cover_1001");
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_system.h"
#include "engine/core/log.h"
#include "logic/assets/loader_manager.h"
#include "logic/core/hot_callback.h"
#include "logic/core/manager_base.h"
#include "logic/core/type_name.h"

namespace Hotfix::Manager {

using CacheNames = std::vector<std::string>;

class DynamicSourceManager : public ManagerBase<DynamicSourceManager> {
public:
    DynamicSourceManager() = default;

    // The asset system of the run (the installed services', else the current one), or null.
    static pelumo::AssetSystem* Assets();

    // The asset at `path` as a T (null on failure) through `callback`; cached under its object
    // name when `bCache`. A cache hit under `path` answers at once and starts no load.
    template <class T>
    void AsynGetAsset(const std::string& path, HotCallback<std::shared_ptr<T>> callback,
                      bool bCache) {
        if (CachedHandles.count(path)) {
            if (callback)
                callback(GetCacheAsset<T>(path));
            return;
        }
        GetCacheAsset<T>(path);  // logs the miss
        pelumo::AssetSystem* assets = RequireAssets("Failed to load Object" + path);
        if (!assets) {
            if (callback)
                callback(nullptr);
            return;
        }
        pelumo::AssetHandle<T> handle = assets->load_asset<T>(path);
        handle.on_completed([this, path, callback, bCache](const pelumo::AssetHandle<T>& h) {
            if (!h.succeeded())
                pelumo::Log::error("Failed to load Object" + path);
            if (callback)
                callback(h.result());
            if (bCache)
                AddHandleToCache(h.untyped());
        });
    }

    // Everything under `label`, cached; the list of cache names, or null.
    void LoadAssetsByLabelAsync(const std::string& label,
                                HotCallback<std::optional<CacheNames>> callback);
    // Waits for every handle, caches each result; the names in list order (failures left out,
    // a duplicate name listed as often as it came).
    void AddAndCacheOpertionHandles(const OperationHandleList& handles,
                                    HotCallback<CacheNames> hcb);
    // Caches one finished handle under its object's name; the name, or "" when not cached.
    std::string AddHandleToCache(const OperationHandle& handle);

    // The cached object named `key` as a T; null when absent (logged) or not a T (not logged).
    template <class T>
    std::shared_ptr<T> GetCacheAsset(const std::string& key) const {
        auto it = CachedHandles.find(key);
        if (it == CachedHandles.end()) {
            pelumo::Log::warn("没有缓存:" + key + "类型是:" + Tool::SimpleTypeName<T>());
            return nullptr;
        }
        return it->second.template result_as<T>();
    }
    // The sprite `sname` of the atlas cached as `atlaspath`, or null.
    std::shared_ptr<pelumo::Sprite> GetSpriteFromAtlas(const std::string& atlaspath,
                                                       const std::string& sname) const;

    // A one-use load: `callback` gets the asset (null on failure), then the handle is released.
    template <class T>
    void AsyncLoadAssetReference(const pelumo::AssetReference& reference,
                                 HotCallback<std::shared_ptr<T>> callback) {
        pelumo::AssetSystem* assets = RequireAssets("加载AssetReference失败");
        if (!assets) {
            if (callback)
                callback(nullptr);
            return;
        }
        pelumo::AssetHandle<T> handle = assets->load_asset<T>(reference);
        handle.on_completed([callback](const pelumo::AssetHandle<T>& h) {
            pelumo::Log::error("通过索引加载对象完成：" + h.debug_name());
            if (h.status() == pelumo::AsyncStatus::Failed)
                pelumo::Log::error("加载AssetReference失败");
            if (callback)
                callback(h.result());
            pelumo::AssetHandle<T> done = h;
            done.release();
        });
    }
    // Caches every asset the chapter container at `reference` lists; the names, or null.
    void PreLoadByClassResContainer(const pelumo::AssetReference& reference,
                                    HotCallback<std::optional<CacheNames>> hcb);
    // Loads every reference as a T; the objects in reference order (null for a failure). The
    // handles are released once the objects are taken.
    template <class T>
    void PreLoadByAssetReferenceList(const std::vector<pelumo::AssetReference>& references,
                                     HotCallback<std::vector<std::shared_ptr<T>>> hcb) {
        pelumo::AssetSystem* assets = RequireAssets("PreLoadByAssetReferenceList");
        OperationHandleList handles;
        if (assets) {
            for (const auto& r : references) handles.push_back(assets->load_asset<T>(r).untyped());
        }
        LoaderManager::instance()->AddLoaders(handles, [hcb](const OperationHandleList& done) {
            std::vector<std::shared_ptr<T>> results;
            for (OperationHandle h : done) {
                results.push_back(h.result_as<T>());
                h.release();
            }
            if (hcb)
                hcb(results);
        });
    }

    // Releases and forgets each named entry (nothing for null); unknown names are logged.
    void ReleaseCaches(const std::optional<CacheNames>& keys);
    void ReleaseCacheHandles();

    // The bytes still to download for everything under `label` (0 when it lists nothing).
    void CheckDownLoadSizeByLabel(const std::string& label,
                                  HotCallback<std::string, float> callback);
    // The bytes still to download for `key`, or -1 when the estimate failed.
    void CheckDownLoadSizeByKey(const std::string& key, HotCallback<std::string, float> callback);
    // Downloads what `key` needs; `progress` every frame while it runs.
    void TryDownLoadAssetByKey(const std::string& key, HotCallback<bool> complete,
                               HotCallback<float> progress = {});

    // Cache name -> the handle that loaded it.
    std::map<std::string, OperationHandle> CachedHandles;

private:
    // The asset system, or null with an error line naming `what`.
    static pelumo::AssetSystem* RequireAssets(const std::string& what);
};

}  // namespace Hotfix::Manager
