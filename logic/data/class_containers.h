// The course's data containers, read from the asset system's data assets: one
// `ClassInfoContainer` per class (its chapters and shared assets) and one `ClassResContainer` per
// chapter (its kind, its step data and every asset it uses). Their Get...Handles operations start
// the loads of everything they list, for the asset service to wait for and cache by object name.
#pragma once

#include <optional>
#include <vector>

#include "engine/assets/asset_handle.h"
#include "engine/assets/asset_types.h"

namespace Hotfix::Data {

using pelumo::AssetReference;

class ClassInfoContainer {
public:
    std::vector<AssetReference> ClassCharpterList;
    std::vector<AssetReference> CommonSpriteList;
    std::vector<AssetReference> CommonResList;

    static ClassInfoContainer FromDataAsset(const pelumo::DataAsset& asset);
    // Starts the loads of the common sprites (as sprites), then the common assets (as plain
    // objects); the handles not complete yet, in that order.
    std::vector<pelumo::AssetHandle<>> GetAllCommonResHandles() const;
};

class ClassResContainer {
public:
    int Ch_Type = 0;
    std::optional<AssetReference> Ch_JsonData;
    std::vector<AssetReference> CH_PNGSprites;
    std::vector<AssetReference> CH_AudioResList;
    std::vector<AssetReference> CH_Srts;
    std::vector<AssetReference> CH_Videos;
    std::vector<AssetReference> Others;

    static ClassResContainer FromDataAsset(const pelumo::DataAsset& asset);
    // Starts the loads of the sprites, audio clips, subtitles and videos (as text assets) and the
    // other assets (as plain objects), in that order; the handles not complete yet. The step
    // data (Ch_JsonData) is loaded apart.
    std::vector<pelumo::AssetHandle<>> GetAllResOperationHandles() const;
};

}  // namespace Hotfix::Data
