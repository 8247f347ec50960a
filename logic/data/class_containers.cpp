/*
 * Turns a data asset's fields into containers of asset references, and turns those references into
 * running loads. A container is filled first by FromDataAsset, which reads references and starts
 * nothing; its handle method then passes each list to StartLoads, which appends to one shared
 * output vector. The containers keep no handles, so a second call requests the loads again.
 */
#include "logic/data/class_containers.h"

#include "engine/assets/asset_system.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/gfx/texture.h"
#include "engine/runtime/services.h"
#include "logic/core/json_field.h"

namespace Hotfix::Data {

namespace {

pelumo::AssetSystem* Assets() {
    // The registered service wins; the current asset system is the fallback, so the result is null
    // only when neither exists.
    pelumo::AssetSystem* assets = pelumo::Services::get().assets;
    return assets ? assets : pelumo::AssetSystem::current();
}

// Starts one load per reference as T (plain objects when T is void) and keeps the handles that
// are valid and still running.
template <class T>
void StartLoads(const std::vector<AssetReference>& refs, std::vector<pelumo::AssetHandle<>>& out) {
    pelumo::AssetSystem* assets = Assets();
    if (!assets) {
        // An empty list needs no asset system, so it passes without a log line.
        if (!refs.empty())
            pelumo::Log::error("no asset system: the container's assets are not loaded");
        return;
    }
    for (const auto& ref : refs) {
        pelumo::AssetHandle<> h;
        // The branch is chosen at compile time, so load_asset is never instantiated with void.
        if constexpr (std::is_void_v<T>)
            h = assets->load_object(ref);
        else
            h = assets->load_asset<T>(ref).untyped();
        // A load that has already finished is left out, so an empty result can also mean there is
        // nothing left to wait for.
        if (h.valid() && !h.is_done())
            out.push_back(h);
    }
}

}  // namespace

ClassInfoContainer ClassInfoContainer::FromDataAsset(const pelumo::DataAsset& asset) {
    ClassInfoContainer c;
    c.ClassCharpterList = asset.reference_list("ClassCharpterList");
    c.CommonSpriteList = asset.reference_list("CommonSpriteList");
    c.CommonResList = asset.reference_list("CommonResList");
    return c;
}

std::vector<pelumo::AssetHandle<>> ClassInfoContainer::GetAllCommonResHandles() const {
    std::vector<pelumo::AssetHandle<>> out;
    StartLoads<pelumo::Sprite>(CommonSpriteList, out);
    StartLoads<void>(CommonResList, out);
    return out;
}

ClassResContainer ClassResContainer::FromDataAsset(const pelumo::DataAsset& asset) {
    ClassResContainer c;
    const auto& f = asset.fields();
    // The order matters: the const operator[] needs an existing key, so the object and key tests
    // come first. A field such as "2" (text) or 2.0 fails the integer test and leaves Ch_Type at
    // 0.
    if (f.is_object() && f.contains("Ch_Type") && f["Ch_Type"].is_number_integer() &&
        Tool::NumberFits<nlohmann::json, int>(f["Ch_Type"]))
        c.Ch_Type = f["Ch_Type"].get<int>();
    c.Ch_JsonData = asset.reference("Ch_JsonData");
    c.CH_PNGSprites = asset.reference_list("CH_PNGSprites");
    c.CH_AudioResList = asset.reference_list("CH_AudioResList");
    c.CH_Srts = asset.reference_list("CH_Srts");
    c.CH_Videos = asset.reference_list("CH_Videos");
    c.Others = asset.reference_list("Others");
    return c;
}

std::vector<pelumo::AssetHandle<>> ClassResContainer::GetAllResOperationHandles() const {
    std::vector<pelumo::AssetHandle<>> out;
    StartLoads<pelumo::Sprite>(CH_PNGSprites, out);
    StartLoads<pelumo::AudioClip>(CH_AudioResList, out);
    StartLoads<pelumo::TextAsset>(CH_Srts, out);
    StartLoads<pelumo::TextAsset>(CH_Videos, out);
    StartLoads<void>(Others, out);
    return out;
}

}  // namespace Hotfix::Data
