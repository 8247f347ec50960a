// The bundle file: many assets packed into one file that is fetched, verified and cached as a
// whole. Layout: the 8 bytes "PLMBNDL1", a little-endian 32-bit length N, N bytes of JSON index
// ({"assets":[{"address","name","type","offset","size","meta"}]}, offsets counted from the end
// of the index), then the payloads. The writer is what the content tool uses; the reader is what
// the asset system loads with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pelumo {

inline constexpr char kBundleMagic[8] = {'P', 'L', 'M', 'B', 'N', 'D', 'L', '1'};

struct BundleEntry {
    std::string address;
    std::string name;  // the loaded object's name
    std::string type;  // registered asset type ("text", "sprite", ...)
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    nlohmann::json meta;  // type-specific settings (atlas rectangles, container class...), or null
};

class Bundle {
public:
    // Reads a whole bundle file's bytes; nullopt with `error` set when the bytes are not a
    // well-formed bundle (bad magic, truncated, index out of range, duplicate addresses).
    static std::optional<Bundle> parse(std::vector<std::byte> bytes, std::string* error);

    const BundleEntry* find(const std::string& address) const;
    std::span<const std::byte> payload(const BundleEntry& entry) const;
    const std::vector<BundleEntry>& entries() const { return entries_; }
    std::size_t memory_bytes() const { return bytes_.size(); }

private:
    std::vector<std::byte> bytes_;
    std::size_t payload_start_ = 0;
    std::vector<BundleEntry> entries_;
    std::map<std::string, std::size_t> by_address_;
};

// Builds a bundle in memory. Entries keep the order they were added in; same input, same bytes.
class BundleWriter {
public:
    void add(std::string address, std::string name, std::string type,
             std::span<const std::byte> payload, nlohmann::json meta = nullptr);
    std::vector<std::byte> finish() const;
    std::size_t count() const { return entries_.size(); }

private:
    std::vector<BundleEntry> entries_;
    std::vector<std::byte> payload_;
};

}  // namespace pelumo
