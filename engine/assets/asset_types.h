// The asset kinds the asset system itself provides: text assets (text and raw bytes), data
// containers (a JSON document with the name of the class it describes), asset references
// inside container JSON, and resource locations (where one asset of a catalogue lives).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pelumo {

// A text asset: any file carried as bytes (text, subtitles, JSON data, videos, code modules).
class TextAsset {
public:
    TextAsset(std::string name, std::span<const std::byte> bytes);
    const std::string& name() const { return name_; }
    std::string_view text() const {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }
    std::span<const std::byte> bytes() const { return bytes_; }

private:
    std::string name_;
    std::vector<std::byte> bytes_;
};

// An asset named inside container JSON: {"address": "...", "type": "sprite"} (exactly these two
// string members). `type` is the asset type the address must have.
struct AssetReference {
    std::string address;
    std::string type;

    static std::optional<AssetReference> from_json(const nlohmann::json& value);
    nlohmann::json to_json() const { return {{"address", address}, {"type", type}}; }
    bool operator==(const AssetReference&) const = default;
};

// Every asset reference anywhere inside `value`, in document order.
std::vector<AssetReference> find_references(const nlohmann::json& value);

// A data container: the fields of one record of class `class_name` ("ClassInfoContainer"...),
// as JSON with the record's field names. The logic maps `fields()` to its own types.
class DataAsset {
public:
    DataAsset(std::string name, std::string class_name, nlohmann::json fields)
        : name_(std::move(name)), class_name_(std::move(class_name)), fields_(std::move(fields)) {}
    const std::string& name() const { return name_; }
    const std::string& class_name() const { return class_name_; }
    const nlohmann::json& fields() const { return fields_; }
    // The reference in field `field` (null when absent or not a reference).
    std::optional<AssetReference> reference(const std::string& field) const;
    // The references listed in the array field `field` (empty when absent).
    std::vector<AssetReference> reference_list(const std::string& field) const;

private:
    std::string name_;
    std::string class_name_;
    nlohmann::json fields_;
};

// Where one asset lives: what a label's look-up returns and what a load by location takes.
struct ResourceLocation {
    std::string pack;  // the pack ("builtin" or the remote pack's id)
    std::string address;
    std::string name;  // the loaded object's name
    std::string type;
    std::string bundle;
    bool operator==(const ResourceLocation&) const = default;
};

}  // namespace pelumo
