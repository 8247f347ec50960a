// Decoders of the asset system's own kinds: text, data containers, sprites, sprite atlases.
#include <string>

#include "engine/assets/asset_type_registry.h"
#include "engine/gfx/texture.h"

namespace pelumo {
namespace {

// Checks the kinds first, because get<float>() throws on a non-number; out is untouched on
// failure.
bool read_vec2(const nlohmann::json& j, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

// Applies "pivot" [x, y] and "border" [left, bottom, right, top] from `meta` to `sprite`.
bool apply_sprite_meta(const nlohmann::json& meta, Sprite& sprite, std::string* error) {
    // Without metadata the sprite keeps the values it came with, which is no error.
    if (!meta.is_object())
        return true;
    if (meta.contains("pivot") && !read_vec2(meta["pivot"], sprite.pivot)) {
        *error = "sprite \"" + sprite.name + "\": pivot must be [x, y]";
        return false;
    }
    if (meta.contains("border")) {
        const auto& b = meta["border"];
        if (!b.is_array() || b.size() != 4) {
            *error = "sprite \"" + sprite.name + "\": border must be [left, bottom, right, top]";
            return false;
        }
        sprite.border_left = b[0].get<float>();
        sprite.border_bottom = b[1].get<float>();
        sprite.border_right = b[2].get<float>();
        sprite.border_top = b[3].get<float>();
    }
    return true;
}

// Takes the bytes as they are and cannot refuse them, hence the unnamed error parameter.
std::shared_ptr<TextAsset> decode_text(const DecodeInput& in, std::string*) {
    return std::make_shared<TextAsset>(in.name, in.bytes);
}

std::shared_ptr<DataAsset> decode_data(const DecodeInput& in, std::string* error) {
    const auto* text = reinterpret_cast<const char*>(in.bytes.data());
    // Parses the range between two pointers, so the bytes need no closing zero; bad text gives a
    // discarded value, not an exception.
    auto doc = nlohmann::json::parse(text, text + in.bytes.size(), nullptr, false);
    // A list or a bare number is valid JSON but is refused too: the top level has to be an object.
    if (doc.is_discarded() || !doc.is_object()) {
        *error = "data container \"" + in.address + "\" is not valid JSON";
        return nullptr;
    }
    const std::string class_name =
        in.meta.is_object() ? in.meta.value("class", std::string()) : std::string();
    // The first target that does not exist fails the whole container.
    for (const auto& ref : find_references(doc)) {
        if (!in.reference_exists(ref)) {
            *error = "data container \"" + in.address + "\" names missing " + ref.type + " \"" +
                     ref.address + "\"";
            return nullptr;
        }
    }
    return std::make_shared<DataAsset>(in.name, class_name, std::move(doc));
}

std::shared_ptr<Sprite> decode_sprite(const DecodeInput& in, std::string* error) {
    auto texture = Texture::decode(in.bytes, in.name, in.reread);
    if (!texture) {
        *error = "sprite \"" + in.address + "\" is not a PNG or JPEG picture";
        return nullptr;
    }
    // The sprite starts as the whole picture, then the metadata adjusts its pivot and border.
    auto sprite = Sprite::whole(std::move(texture), in.name);
    if (!apply_sprite_meta(in.meta, *sprite, error))
        return nullptr;
    return sprite;
}

std::shared_ptr<SpriteAtlas> decode_atlas(const DecodeInput& in, std::string* error) {
    // Decoded before the list is read, since the rectangles are checked against its width and
    // height. The sprites share this one texture, which lives as long as any of them.
    auto texture = Texture::decode(in.bytes, in.name, in.reread);
    if (!texture) {
        *error = "sprite atlas \"" + in.address + "\" is not a PNG or JPEG picture";
        return nullptr;
    }
    if (!in.meta.is_object() || !in.meta.contains("sprites") || !in.meta["sprites"].is_array()) {
        *error = "sprite atlas \"" + in.address + "\" lists no sprites";
        return nullptr;
    }
    std::vector<std::shared_ptr<Sprite>> sprites;
    // One bad item fails the whole atlas; an empty list passes and gives an atlas without sprites.
    for (const auto& item : in.meta["sprites"]) {
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = texture;
        sprite->name = item.value("name", std::string());
        // The conditional makes a copy, which the const reference keeps alive. A missing rect
        // becomes a null value, so is_array() below refuses it with the same message.
        const auto& r = item.contains("rect") ? item["rect"] : nlohmann::json();
        if (sprite->name.empty() || !r.is_array() || r.size() != 4) {
            *error = "sprite atlas \"" + in.address + "\": each sprite needs a name and a rect";
            return nullptr;
        }
        sprite->rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
        // A rectangle may touch the picture's edge: in one 64 wide, x 48 with width 16 ends at 64
        // and passes, x 49 ends at 65 and is refused. Width or height 0 is refused as well.
        if (sprite->rect.x < 0 || sprite->rect.y < 0 || sprite->rect.width <= 0 ||
            sprite->rect.height <= 0 ||
            sprite->rect.x + sprite->rect.width > static_cast<float>(texture->width()) ||
            sprite->rect.y + sprite->rect.height > static_cast<float>(texture->height())) {
            *error = "sprite atlas \"" + in.address + "\": sprite \"" + sprite->name +
                     "\" lies outside the picture";
            return nullptr;
        }
        // The item serves as its own metadata: pivot and border stand beside name and rect.
        if (!apply_sprite_meta(item, *sprite, error))
            return nullptr;
        sprites.push_back(std::move(sprite));
    }
    return std::make_shared<SpriteAtlas>(in.name, std::move(sprites));
}

}  // namespace

// The decoders above have internal linkage, so this call is how a registry gets them.
void register_engine_asset_types(AssetTypeRegistry& registry) {
    registry.add<TextAsset>("text", decode_text);
    registry.add<DataAsset>("data", decode_data);
    registry.add<Sprite>("sprite", decode_sprite);
    registry.add<SpriteAtlas>("atlas", decode_atlas);
    register_scene_asset_types(registry);
    register_audio_asset_types(registry);
    register_skeleton_asset_types(registry);
}

}  // namespace pelumo
