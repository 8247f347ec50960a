/*
 * Keeps one decoder per type name, with a process-wide registry filled on first use.
 */
#include "engine/assets/asset_type_registry.h"

namespace pelumo {

AssetTypeRegistry& AssetTypeRegistry::global() {
    static AssetTypeRegistry* registry = [] {
        static AssetTypeRegistry r;
        // Passes `r` because calling global() in here would re-enter its own initialisation.
        register_engine_asset_types(r);
        return &r;
    }();
    return *registry;
}

void AssetTypeRegistry::add_entry(std::string type, std::type_index object_type, Decoder decode) {
    // Copies `type`, since the next line still moves it into the key.
    Entry entry{type, object_type, std::move(decode)};
    entries_.insert_or_assign(std::move(type), std::move(entry));
}

// The pointer survives later additions, but re-adding `type` overwrites the entry behind it.
const AssetTypeRegistry::Entry* AssetTypeRegistry::find(std::string_view type) const {
    auto it = entries_.find(type);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> AssetTypeRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries_) out.push_back(name);
    return out;
}

}  // namespace pelumo
