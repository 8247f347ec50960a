/*
 * Turns catalogue JSON into bundle and asset lists and back, and answers lookups on them. parse()
 * fills a catalogue, builds the two name maps with reindex() and hands it out only when check()
 * finds nothing; the public constructor leaves check() to its user. Lookups return pointers into
 * the catalogue's own vectors, so they hold only while that object lives and is not assigned to. A
 * key goes through match_key() to bundle names and from there through with_dependencies().
 */
#include "engine/assets/catalog.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/assets/sha256.h"

namespace pelumo {
namespace {

// "bundles/a.bundle" yes; "/etc/x", "../x", "a/../../x", "http://h/x", "a\\b" no.
bool is_plain_relative_path(const std::string& file) {
    // A colon rules out URLs as well as drive letters; resolve_url() would return a name with
    // "://" in it unchanged and so leave the catalogue's folder.
    if (file.empty() || file[0] == '/' || file.find('\\') != std::string::npos ||
        file.find(':') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // The test is <= so that an empty part after a last slash is seen too: "a/" gives "a", then
    // start is 2, equal to the size, and the empty part is refused.
    while (start <= file.size()) {
        const auto end = std::min(file.find('/', start), file.size());
        const auto part = file.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

Catalog::Catalog(std::string version, std::vector<CatalogBundle> bundles,
                 std::vector<CatalogAsset> assets)
    : version_(std::move(version)), bundles_(std::move(bundles)), assets_(std::move(assets)) {
    reindex();
}

void Catalog::reindex() {
    bundle_index_.clear();
    address_index_.clear();
    // The maps hold positions, not pointers, so they stay right when a Catalog is copied.
    // emplace() keeps the first of two equal names; check() is what reports the second.
    for (std::size_t i = 0; i < bundles_.size(); ++i) bundle_index_.emplace(bundles_[i].name, i);
    for (std::size_t i = 0; i < assets_.size(); ++i) address_index_.emplace(assets_[i].address, i);
}

std::optional<Catalog> Catalog::parse(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Catalog> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    // With exceptions turned off here, bad text gives a discarded value; the later at() and get()
    // calls do throw, for a missing field or a wrong type, and end in the catch below.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return fail("not valid JSON");
    if (!doc.is_object())
        return fail("not a JSON object");
    Catalog cat;
    try {
        // Numbers are checked for their kind before they are read: a huge or fractional number
        // read as an integer has no defined value.
        const auto format = doc.find("format");
        if (format == doc.end() || !format->is_number_integer() || *format != kFormat) {
            return fail("unknown catalogue format (expected " + std::to_string(kFormat) + ")");
        }
        cat.version_ = doc.at("version").get<std::string>();
        for (const auto& b : doc.at("bundles")) {
            CatalogBundle bundle;
            bundle.name = b.at("name").get<std::string>();
            bundle.file = b.at("file").get<std::string>();
            // Refuses -1, 1.5 and a number beyond 64 bits, which the parser stores as floating
            // point; 0 passes.
            if (!b.at("size").is_number_unsigned())
                return fail("bundle \"" + bundle.name + "\" has no valid size");
            bundle.size = b.at("size").get<std::uint64_t>();
            bundle.sha256 = b.at("sha256").get<std::string>();
            if (b.contains("deps"))
                bundle.deps = b["deps"].get<std::vector<std::string>>();
            cat.bundles_.push_back(std::move(bundle));
        }
        for (const auto& a : doc.at("assets")) {
            CatalogAsset asset;
            asset.address = a.at("address").get<std::string>();
            asset.name = a.value("name", asset.address);
            asset.type = a.at("type").get<std::string>();
            asset.bundle = a.at("bundle").get<std::string>();
            if (a.contains("labels"))
                asset.labels = a["labels"].get<std::vector<std::string>>();
            cat.assets_.push_back(std::move(asset));
        }
    } catch (const nlohmann::json::exception& ex) {
        return fail(std::string("malformed: ") + ex.what());
    }
    cat.reindex();
    if (auto problems = cat.check(); !problems.empty())
        return fail(problems);
    return cat;
}

std::string Catalog::check() const {
    std::set<std::string> names;
    for (const auto& b : bundles_) {
        if (b.name.empty())
            return "a bundle has no name";
        if (!names.insert(b.name).second)
            return "bundle \"" + b.name + "\" listed twice";
        if (b.file.empty())
            return "bundle \"" + b.name + "\" has no file";
        if (!is_plain_relative_path(b.file)) {
            return "bundle \"" + b.name + "\": file must be a relative path inside the pack";
        }
        if (!is_sha256_hex(b.sha256))
            return "bundle \"" + b.name + "\" has no valid sha256";
    }
    // A second pass, once names is complete, lets a bundle depend on one listed later. Cycles are
    // not refused, as with_dependencies() copes with them.
    for (const auto& b : bundles_) {
        for (const auto& d : b.deps) {
            if (!names.count(d)) {
                return "bundle \"" + b.name + "\" depends on missing bundle \"" + d + "\"";
            }
        }
    }
    std::set<std::string> addresses;
    for (const auto& a : assets_) {
        if (a.address.empty())
            return "an asset has no address";
        if (!addresses.insert(a.address).second) {
            return "address \"" + a.address + "\" listed twice";
        }
        if (a.type.empty())
            return "asset \"" + a.address + "\" has no type";
        if (!names.count(a.bundle)) {
            return "asset \"" + a.address + "\" names missing bundle \"" + a.bundle + "\"";
        }
    }
    return {};
}

std::string Catalog::to_json() const {
    // The ordered type keeps fields in the order they are set here; the default one would sort
    // them by name.
    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    doc["version"] = version_;
    auto& bundles = doc["bundles"] = nlohmann::ordered_json::array();
    for (const auto& b : bundles_) {
        nlohmann::ordered_json j;
        j["name"] = b.name;
        j["file"] = b.file;
        j["size"] = b.size;
        j["sha256"] = b.sha256;
        j["deps"] = b.deps;
        bundles.push_back(std::move(j));
    }
    // The ordered object stores its fields in a vector, so adding this one may move the array that
    // the bundles reference names: that reference must not be used from here on.
    auto& assets = doc["assets"] = nlohmann::ordered_json::array();
    for (const auto& a : assets_) {
        nlohmann::ordered_json j;
        j["address"] = a.address;
        j["name"] = a.name;
        j["type"] = a.type;
        j["bundle"] = a.bundle;
        j["labels"] = a.labels;
        assets.push_back(std::move(j));
    }
    return doc.dump(1) + "\n";
}

const CatalogAsset* Catalog::find_address(std::string_view address) const {
    auto it = address_index_.find(address);
    return it == address_index_.end() ? nullptr : &assets_[it->second];
}

const CatalogBundle* Catalog::find_bundle(std::string_view name) const {
    auto it = bundle_index_.find(name);
    return it == bundle_index_.end() ? nullptr : &bundles_[it->second];
}

std::vector<const CatalogAsset*> Catalog::match_key(std::string_view key) const {
    std::vector<const CatalogAsset*> out;
    for (const auto& a : assets_) {
        bool hit = a.address == key;
        // The flag makes an asset count once, even when its address and a label both equal the
        // key.
        for (const auto& l : a.labels) hit = hit || l == key;
        if (hit)
            out.push_back(&a);
    }
    return out;
}

std::vector<const CatalogBundle*> Catalog::with_dependencies(
    const std::vector<std::string>& bundles) const {
    std::vector<const CatalogBundle*> out;
    std::set<std::string_view> seen;
    std::vector<std::string_view> todo(bundles.begin(), bundles.end());
    for (std::size_t i = 0; i < todo.size(); ++i) {
        const CatalogBundle* b = find_bundle(todo[i]);
        if (!b || !seen.insert(b->name).second)
            continue;
        out.push_back(b);
        for (const auto& d : b->deps) todo.push_back(d);
    }
    return out;
}

std::vector<const CatalogBundle*> Catalog::bundles_for_key(std::string_view key) const {
    std::vector<std::string> names;
    for (const auto* a : match_key(key)) names.push_back(a->bundle);
    return with_dependencies(names);
}

}  // namespace pelumo
