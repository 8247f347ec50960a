// Decoder of the skeleton facility's content: "skeleton" assets (a skeleton file's JSON) as
// shared skeleton data named by the catalogue, its pictures found through the asset system.
#include <string_view>

#include "engine/assets/asset_type_registry.h"
#include "engine/skeleton/skeleton_data.h"

namespace pelumo {
namespace {

// Loaded objects are held as mutable objects; skeleton data has only read-only operations, so
// the constness given up here is never used.
std::shared_ptr<SkeletonData> decode_skeleton(const DecodeInput& in, std::string* error) {
    const std::string_view text(reinterpret_cast<const char*>(in.bytes.data()), in.bytes.size());
    return std::const_pointer_cast<SkeletonData>(
        SkeletonData::parse(text, in.name, in.sprites, error));
}

}  // namespace

void register_skeleton_asset_types(AssetTypeRegistry& registry) {
    registry.add<SkeletonData>("skeleton", decode_skeleton);
}

}  // namespace pelumo
