// Atlases whose sprites are drawn: instead of an "image", each sprite names a picture source
// (".pic.json", see picture_source.h) in the atlas's folder or below it. The build draws every
// picture and packs them into one PNG, left to right in rows in the listed order, two pixels
// apart with each frame's edge repeated into the gap (so filtering at a frame's edge never picks
// up its neighbour); each sprite's "rect" is where its picture landed.
//
//   {"sprites": [{"name": "ClassIcons_1001", "picture": "ClassIcons/ClassIcons_1001.pic.json"}]}
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/content/content_source.h"

namespace Tool {

// Whether an atlas document draws its sprites from pictures (any sprite names a "picture").
bool atlas_draws_pictures(const nlohmann::json& atlas);

// The picture sources an atlas draws, relative to the source root, for the sprites whose
// "picture" is a well-formed name (the others are reported by pack_atlas_pictures).
std::vector<std::string> atlas_picture_files(const SourceAsset& atlas);

// Draws and packs the atlas's pictures: its payload becomes the packed PNG and its sprites'
// settings carry their "rect". Problems name the atlas or the picture source that is wrong.
void pack_atlas_pictures(SourceAsset& atlas, const std::filesystem::path& root, Problems& problems);

// The widest row of a packed atlas, in pixels.
inline constexpr int kAtlasRowWidth = 2048;

}  // namespace Tool
