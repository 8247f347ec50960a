// Asset types by name: each catalogue type ("text", "data", "sprite", "atlas", "template",
// "audio"...) has a decoder that turns a bundle entry's bytes into a typed object. Facilities
// that own a kind of object register its decoder here, so the asset system loads it by name.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_types.h"
#include "engine/gfx/texture.h"

namespace pelumo {

struct DecodeInput {
    const std::string& address;
    const std::string& name;  // the object name the catalogue gives
    const std::string& type;
    std::span<const std::byte> bytes;
    const nlohmann::json& meta;  // the bundle entry's type-specific settings, or null
    // True when the loaded catalogues hold an asset of that address and type.
    std::function<bool(const AssetReference&)> reference_exists;
    // Finds a sprite by asset name ("atlas:sprite" for a sprite of an atlas) for the objects
    // that name sprites (templates); stays usable after decoding, null when the name is unknown.
    std::function<std::shared_ptr<Sprite>(const std::string&)> sprites;
    // Reads `bytes` again from the bundle's file, for a picture that must decode again later
    // (may be empty: then a picture keeps a copy of its bytes).
    Texture::Reread reread = {};
};

class AssetTypeRegistry {
public:
    // Returns the object, or null with `error` set.
    using Decoder = std::function<std::shared_ptr<void>(const DecodeInput&, std::string* error)>;
    struct Entry {
        std::string name;
        std::type_index object_type;
        Decoder decode;
    };

    // The process's registry; holds the asset system's own types from the start.
    static AssetTypeRegistry& global();

    // Registers (or replaces) the decoder of `type` whose objects are T.
    template <class T, class F>
    void add(std::string type, F decode) {
        add_entry(std::move(type), std::type_index(typeid(T)),
                  [decode = std::move(decode)](const DecodeInput& in, std::string* error) {
                      std::shared_ptr<T> object = decode(in, error);
                      return std::static_pointer_cast<void>(std::move(object));
                  });
    }
    const Entry* find(std::string_view type) const;
    std::vector<std::string> names() const;

private:
    void add_entry(std::string type, std::type_index object_type, Decoder decode);
    std::map<std::string, Entry, std::less<>> entries_;
};

// Registers text, data, sprite and atlas, and the kinds of the engine's other facilities that
// are built into this engine (templates, scenes, audio clips, skeletons). Called by global().
void register_engine_asset_types(AssetTypeRegistry& registry);
// The kinds of the scene facility: "template" and "scene", both decoding to a Template.
void register_scene_asset_types(AssetTypeRegistry& registry);
// The kind of the audio facility: "audio", decoding to an AudioClip.
void register_audio_asset_types(AssetTypeRegistry& registry);
// The kind of the skeleton facility: "skeleton", decoding to SkeletonData.
void register_skeleton_asset_types(AssetTypeRegistry& registry);

}  // namespace pelumo
