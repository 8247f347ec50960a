// Objects by asset name for what must have them at once (the sprites of a template being
// copied, the data of a skeleton component): from the objects loaded now, else decoded at once
// from a bundle already on the device.
#include "engine/assets/asset_system_impl.h"
#include "engine/core/log.h"

namespace pelumo {

std::shared_ptr<void> AssetSystem::Impl::find_object(const std::string& name,
                                                     std::type_index type) {
    for (const auto& [key, o] : objects) {
        if (o.type == type && o.name == name)
            return o.object;
    }
    return decode_now(name, type);
}

std::shared_ptr<Sprite> AssetSystem::Impl::find_sprite(const std::string& name) {
    const auto colon = name.find(':');
    if (colon == std::string::npos)
        return std::static_pointer_cast<Sprite>(find_object(name, typeid(Sprite)));
    auto atlas = std::static_pointer_cast<SpriteAtlas>(
        find_object(name.substr(0, colon), typeid(SpriteAtlas)));
    auto sprite = atlas ? atlas->get_sprite(name.substr(colon + 1)) : nullptr;
    // The sprite keeps its atlas: while one is in use, the next sprite of that atlas is found
    // without decoding the picture again.
    return sprite ? std::shared_ptr<Sprite>(atlas, sprite.get()) : nullptr;
}

// A synchronous decode for what a copy needs at once; only from bundles already on the device.
std::shared_ptr<void> AssetSystem::Impl::decode_now(const std::string& address,
                                                    std::type_index wanted) {
    const Resolved r = resolve(address, {});
    const auto* type = r.asset ? registry.find(r.asset->type) : nullptr;
    if (!type || type->object_type != wanted)
        return nullptr;
    const BundleSource src = source(*r.pack, *r.catalog->find_bundle(r.asset->bundle));
    const std::string key = src.key() + "\n" + address;
    if (auto it = decoded_now.find(key); it != decoded_now.end()) {
        if (auto object = it->second.lock())
            return object;
    }
    if (undecodable.count(key))
        return nullptr;
    if (src.remote && !(cache && cache->held(src.bundle) != DeviceCache::Held::Nothing))
        return nullptr;
    std::string error;
    auto bundle = store.peek(src.key());
    if (!bundle) {
        // Reading checks the digest: a cached file that passes counts as checked, one that
        // fails is removed so that it is fetched again.
        bundle = read_bundle_file(src, &error);
        if (src.remote && bundle)
            cache->note_verified(src.bundle);
        else if (src.remote)
            cache->remove_bundle(src.bundle);
    }
    const BundleEntry* entry = bundle ? bundle->find(address) : nullptr;
    if (!entry || entry->type != r.asset->type) {
        Log::warn("assets: " + address +
                  " cannot be read now: " + (error.empty() ? "not in its bundle" : error));
        if (bundle)
            undecodable.insert(key);
        return nullptr;
    }
    auto payload = bundle->read(*entry, &error);
    if (!payload) {
        Log::warn("assets: " + address + " cannot be read now: " + error);
        return nullptr;
    }
    DecodeInput in{entry->address,   r.asset->name, entry->type, payload->bytes(), entry->meta, {},
                   sprite_resolver()};
    in.reference_exists = [](const AssetReference&) { return true; };
    // Pictures read their bytes again from the bundle's file when they must decode again.
    auto index = store.index(src.key());
    if (!index)
        index = std::make_shared<const Bundle>(bundle->without_bytes(src.path));
    in.reread = reread_entry(std::move(index), entry->address);
    std::shared_ptr<void> object;
    try {
        object = type->decode(in, &error);
    } catch (const std::exception& ex) {
        error = ex.what();
    }
    if (!object) {
        Log::warn("assets: " + address + " cannot be decoded: " + error);
        undecodable.insert(key);
        return nullptr;
    }
    std::erase_if(decoded_now, [](const auto& entry) { return entry.second.expired(); });
    decoded_now[key] = object;
    return object;
}

}  // namespace pelumo
