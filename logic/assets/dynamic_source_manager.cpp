/*
 * Turns labels, keys and references into asset-system operations and keeps the finished handles in
 * CachedHandles, where look-ups and releases find them by object name. A label is first resolved
 * to locations, each location becomes one load, and the whole batch goes through
 * AddAndCacheOpertionHandles; a content container's operations join at that same point. Batches
 * and downloads wait on LoaderManager, so their results arrive only while it is being updated.
 * Size estimates and downloads put nothing in the cache and release their handles once finished.
 */
#include "logic/assets/dynamic_source_manager.h"

#include <cstdint>
#include <memory>

#include "engine/runtime/services.h"
#include "logic/data/class_containers.h"

namespace Hotfix::Manager {

pelumo::AssetSystem* DynamicSourceManager::Assets() {
    pelumo::AssetSystem* assets = pelumo::Services::get().assets;
    return assets ? assets : pelumo::AssetSystem::current();
}

pelumo::AssetSystem* DynamicSourceManager::RequireAssets(const std::string& what) {
    pelumo::AssetSystem* assets = Assets();
    if (!assets)
        pelumo::Log::error("no asset system is running: " + what);
    return assets;
}

// Null tells the caller that the lookup failed or listed nothing. Once loads have started the
// answer is a list, even if some fail: five locations with two failed loads give three names, and
// if all five fail the list is empty, not null.
void DynamicSourceManager::LoadAssetsByLabelAsync(const std::string& label,
                                                  HotCallback<std::optional<CacheNames>> callback) {
    pelumo::AssetSystem* assets = RequireAssets("通过标签预加载资源失败: 标签为：" + label);
    if (!assets) {
        if (callback)
            callback(std::nullopt);
        return;
    }
    auto locations = assets->load_locations(label);
    locations.on_completed(
        [this, label,
         callback](const pelumo::AssetHandle<std::vector<pelumo::ResourceLocation>>& h) {
            const auto list = h.result();
            // `h` is a const reference, so the release goes through a copy; each way out of this
            // callback releases the lookup.
            pelumo::AssetHandle<std::vector<pelumo::ResourceLocation>> done = h;
            if (!list) {
                pelumo::Log::error("通过标签预加载资源失败: 标签为：" + label);
                done.release();
                if (callback)
                    callback(std::nullopt);
                return;
            }
            if (list->empty()) {
                pelumo::Log::error("通过标签预加载内容数量为0: 标签为：" + label);
                done.release();
                if (callback)
                    callback(std::nullopt);
                return;
            }
            // All loads are started before any is waited for, so they run side by side, and the
            // lookup is released only after its locations have been read.
            OperationHandleList handles;
            for (const auto& location : *list) handles.push_back(Assets()->load_object(location));
            done.release();
            AddAndCacheOpertionHandles(handles, [label, callback](CacheNames names) {
                pelumo::Log::info("标签下的资源加载完成" + label);
                if (callback)
                    callback(std::move(names));
            });
        });
}

// The answer comes from a later poll, not from inside this call, even when every handle is already
// done. An empty list also completes that way, with no names.
void DynamicSourceManager::AddAndCacheOpertionHandles(const OperationHandleList& handles,
                                                      HotCallback<CacheNames> hcb) {
    LoaderManager::instance()->AddLoaders(handles, [this, hcb](const OperationHandleList& done) {
        CacheNames names;
        for (const auto& h : done) {
            std::string name = AddHandleToCache(h);
            if (!name.empty())
                names.push_back(std::move(name));
        }
        if (hcb)
            hcb(std::move(names));
    });
}

std::string DynamicSourceManager::AddHandleToCache(const OperationHandle& handle) {
    if (!handle.succeeded()) {
        pelumo::Log::error("失败");
        return {};
    }
    const std::string name = handle.object_name();
    // A load can succeed and still carry no object or no name; without a name there is no key to
    // store it under.
    if (!handle.result() || name.empty()) {
        pelumo::Log::error("未知类型，暂不处理");
        return {};
    }
    if (CachedHandles.count(name))
        pelumo::Log::error("有名字重复的缓存，检查" + name);
    CachedHandles[name] = handle;
    return name;
}

std::shared_ptr<pelumo::Sprite> DynamicSourceManager::GetSpriteFromAtlas(
    const std::string& atlaspath, const std::string& sname) const {
    auto it = CachedHandles.find(atlaspath);
    // `atlaspath` is a cache key, so it must be the atlas's object name. A missing entry and an
    // entry of another type both end as a null atlas and share the error line below.
    std::shared_ptr<pelumo::SpriteAtlas> atlas =
        it == CachedHandles.end() ? nullptr : it->second.result_as<pelumo::SpriteAtlas>();
    if (!atlas) {
        pelumo::Log::error("atlas:" + atlaspath + "不存在");
        return nullptr;
    }
    return atlas->get_sprite(sname);
}

void DynamicSourceManager::PreLoadByClassResContainer(const pelumo::AssetReference& reference,
                                                      HotCallback<std::optional<CacheNames>> hcb) {
    AsyncLoadAssetReference<pelumo::DataAsset>(
        reference, [this, hcb](std::shared_ptr<pelumo::DataAsset> asset) {
            if (!asset) {
                pelumo::Log::error("加载classrescontainer信息出错，检查");
                if (hcb)
                    hcb(std::nullopt);
                return;
            }
            // The container must be read here, because AsyncLoadAssetReference releases its handle
            // as soon as this callback returns. The operations it hands over are separate handles,
            // and those are what the cache keeps.
            const auto container = Data::ClassResContainer::FromDataAsset(*asset);
            AddAndCacheOpertionHandles(container.GetAllResOperationHandles(),
                                       [hcb](CacheNames names) {
                                           if (hcb)
                                               hcb(std::move(names));
                                       });
        });
}

// Accepting null lets a caller pass back the result of a failed label or container load unchanged.
void DynamicSourceManager::ReleaseCaches(const std::optional<CacheNames>& keys) {
    if (!keys)
        return;
    for (const auto& key : *keys) {
        auto it = CachedHandles.find(key);
        // A name listed twice lands here the second time, since the first pass erased it: {A, A}
        // releases A once and logs once.
        if (it == CachedHandles.end()) {
            pelumo::Log::error(
                "用来测试的代码，如果出现问题，检查根据名字释放handle，ReleaseCaches");
            continue;
        }
        it->second.release();
        CachedHandles.erase(it);
    }
}

// Name lists handed out earlier are stale after this; giving one to ReleaseCaches logs each name
// not cached again since.
void DynamicSourceManager::ReleaseCacheHandles() {
    for (auto& [name, handle] : CachedHandles) handle.release();
    CachedHandles.clear();
}

// The answer 0 can mean a failed lookup as well as nothing left to download, unlike
// CheckDownLoadSizeByKey, which reports failure as -1.
void DynamicSourceManager::CheckDownLoadSizeByLabel(const std::string& label,
                                                    HotCallback<std::string, float> callback) {
    pelumo::AssetSystem* assets = RequireAssets("通过标签预估资源量失败: 标签为：" + label);
    if (!assets) {
        if (callback)
            callback(label, 0.0f);
        return;
    }
    auto locations = assets->load_locations(label);
    locations.on_completed(
        [label, callback](const pelumo::AssetHandle<std::vector<pelumo::ResourceLocation>>& h) {
            const auto list = h.result();
            pelumo::AssetHandle<std::vector<pelumo::ResourceLocation>> done = h;
            done.release();
            if (!list || list->empty()) {
                pelumo::Log::error("通过标签预估资源量失败: 标签为：" + label);
                if (callback)
                    callback(label, 0.0f);
                return;
            }
            struct Tally {
                double total = 0;
                std::size_t pending = 0;
            };
            // Shared by the size callbacks below, which may run after this one has returned.
            auto tally = std::make_shared<Tally>();
            // The full count is set before the first request, so an estimate that completes at
            // once cannot bring it to zero early. With three locations, the callback waits for the
            // third answer in whatever order they come.
            tally->pending = list->size();
            for (const auto& location : *list) {
                auto size = Assets()->download_size(location);
                size.on_completed(
                    [label, callback, tally](const pelumo::AssetHandle<std::int64_t>& s) {
                        if (!s.succeeded())
                            pelumo::Log::error("预估下载容量失败");
                        // A failed estimate adds no bytes but is still counted down below: 100, a
                        // failure and 50 report 150.
                        if (auto bytes = s.result())
                            tally->total += static_cast<double>(*bytes);
                        pelumo::AssetHandle<std::int64_t> finished = s;
                        finished.release();
                        if (--tally->pending == 0) {
                            pelumo::Log::info("查询现需要下载的容量结束");
                            // The sum is kept as a double and narrowed once, here. A float holds
                            // every whole number only up to 16,777,216, so larger totals may be
                            // rounded.
                            if (callback)
                                callback(label, static_cast<float>(tally->total));
                        }
                    });
            }
        });
}

void DynamicSourceManager::CheckDownLoadSizeByKey(const std::string& key,
                                                  HotCallback<std::string, float> callback) {
    pelumo::AssetSystem* assets = RequireAssets("预估下载容量失败");
    if (!assets) {
        if (callback)
            callback(key, -1.0f);
        return;
    }
    auto size = assets->download_size(key);
    size.on_completed([key, callback](const pelumo::AssetHandle<std::int64_t>& s) {
        const auto bytes = s.result();
        pelumo::AssetHandle<std::int64_t> finished = s;
        if (!s.succeeded() || !bytes) {
            pelumo::Log::error("预估下载容量失败");
            finished.release();
            if (callback)
                callback(key, -1.0f);
            return;
        }
        // The value is taken out before the release, so the callback runs with the handle already
        // given back.
        const float value = static_cast<float>(*bytes);
        finished.release();
        if (callback)
            callback(key, value);
    });
}

void DynamicSourceManager::TryDownLoadAssetByKey(const std::string& key, HotCallback<bool> complete,
                                                 HotCallback<float> progress) {
    pelumo::AssetSystem* assets = RequireAssets("下载失败" + key);
    if (!assets) {
        if (complete)
            complete(false);
        return;
    }
    OperationHandle download = assets->download_dependencies(key);
    LoaderManager::instance()->AddLoader(
        download,
        [key, complete](const OperationHandle& h) {
            const bool ok = h.succeeded();
            if (!ok)
                pelumo::Log::error("下载失败" + key);
            if (complete)
                complete(ok);
            // Released after `complete` has run, on success and failure alike.
            OperationHandle finished = h;
            finished.release();
        },
        std::move(progress));
}

}  // namespace Hotfix::Manager
