/*
 * Copies a text asset's bytes into storage of its own and reads asset references out of container
 * JSON. One strict parser decides what counts as a reference; the recursive search and both field
 * look-ups go through it, so they agree on the form.
 */
#include "engine/assets/asset_types.h"

namespace pelumo {

TextAsset::TextAsset(std::string name, std::span<const std::byte> bytes)
    : name_(std::move(name)), bytes_(bytes.begin(), bytes.end()) {}

std::optional<AssetReference> AssetReference::from_json(const nlohmann::json& value) {
    // The size test makes the match exact: an object with "address", "type" and a third member is
    // no reference, and collect() searches its children instead.
    if (!value.is_object() || value.size() != 2)
        return std::nullopt;
    auto a = value.find("address");
    auto t = value.find("type");
    if (a == value.end() || t == value.end() || !a->is_string() || !t->is_string()) {
        return std::nullopt;
    }
    return AssetReference{a->get<std::string>(), t->get<std::string>()};
}

namespace {
void collect(const nlohmann::json& value, std::vector<AssetReference>& out) {
    if (auto ref = AssetReference::from_json(value)) {
        out.push_back(std::move(*ref));
        return;
    }
    if (value.is_object() || value.is_array()) {
        for (const auto& child : value) collect(child, out);
    }
}
}  // namespace

std::vector<AssetReference> find_references(const nlohmann::json& value) {
    std::vector<AssetReference> out;
    collect(value, out);
    return out;
}

std::optional<AssetReference> DataAsset::reference(const std::string& field) const {
    // find() on JSON that is not an object gives end(), so such `fields_` read as having no
    // fields.
    auto it = fields_.find(field);
    if (it == fields_.end())
        return std::nullopt;
    return AssetReference::from_json(*it);
}

std::vector<AssetReference> DataAsset::reference_list(const std::string& field) const {
    std::vector<AssetReference> out;
    auto it = fields_.find(field);
    if (it == fields_.end() || !it->is_array())
        return out;
    for (const auto& item : *it) {
        // Other items are dropped, so positions can shift: [ref, 5, ref] gives two results.
        if (auto ref = AssetReference::from_json(item))
            out.push_back(std::move(*ref));
    }
    return out;
}

}  // namespace pelumo
