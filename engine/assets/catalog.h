// A content catalogue: what a pack holds. JSON:
//   {"format":1, "version":"…",
//    "bundles":[{"name","file","size","sha256","deps":[bundle names]}],
//    "assets":[{"address","name","type","bundle","labels":[…]}]}
// `file` is relative to the catalogue's own location. A key is an address or a label; the
// bundles a key needs are the bundles of the assets it names plus their `deps`, transitively.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo {

struct CatalogBundle {
    std::string name;
    std::string file;
    std::uint64_t size = 0;
    std::string sha256;
    std::vector<std::string> deps;
};

struct CatalogAsset {
    std::string address;
    std::string name;  // the loaded object's name
    std::string type;
    std::string bundle;
    std::vector<std::string> labels;
};

class Catalog {
public:
    static constexpr int kFormat = 1;

    Catalog() = default;
    Catalog(std::string version, std::vector<CatalogBundle> bundles,
            std::vector<CatalogAsset> assets);

    // Parses and checks a catalogue: well-formed JSON of the layout above, unique bundle names and
    // addresses, every asset's bundle and every dependency listed, sizes and hashes present.
    // nullopt with `error` saying what is wrong.
    static std::optional<Catalog> parse(std::string_view text, std::string* error);
    // The catalogue as JSON text, same catalogue same bytes.
    std::string to_json() const;
    // The problems of a catalogue built in code (empty when it is sound).
    std::string check() const;

    const std::string& version() const { return version_; }
    const std::vector<CatalogBundle>& bundles() const { return bundles_; }
    const std::vector<CatalogAsset>& assets() const { return assets_; }

    const CatalogAsset* find_address(std::string_view address) const;
    const CatalogBundle* find_bundle(std::string_view name) const;
    // Assets whose address is `key` or that carry the label `key`, in catalogue order.
    std::vector<const CatalogAsset*> match_key(std::string_view key) const;
    // The bundles that `bundles` need, dependencies included, each once, in first-seen order.
    std::vector<const CatalogBundle*> with_dependencies(
        const std::vector<std::string>& bundles) const;
    // The bundles of the assets `key` names, with their dependencies.
    std::vector<const CatalogBundle*> bundles_for_key(std::string_view key) const;

private:
    void reindex();

    std::string version_;
    std::vector<CatalogBundle> bundles_;
    std::vector<CatalogAsset> assets_;
    std::map<std::string, std::size_t, std::less<>> bundle_index_;
    std::map<std::string, std::size_t, std::less<>> address_index_;
};

}  // namespace pelumo
