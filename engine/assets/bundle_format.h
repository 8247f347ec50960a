// The bundle file: many assets packed into one file that is fetched, verified and cached as a
// whole. Layout: the 8 bytes "PLMBNDL1", a little-endian 32-bit length N, N bytes of JSON index
// ({"assets":[{"address","name","type","offset","size","meta"}]}, offsets counted from the end
// of the index), then the payloads. The writer is what the content tool uses; the reader is what
// the asset system loads with. A bundle read whole can give up its bytes and keep its index,
// reading each payload from its file when asked (checked against what it held before).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// An entry's bytes: in the bundle's memory, or read from its file (then owned here).
class BundlePayload {
public:
    explicit BundlePayload(std::span<const std::byte> held) : bytes_(held) {}
    explicit BundlePayload(std::vector<std::byte> read) : owned_(std::move(read)), bytes_(owned_) {}
    BundlePayload(BundlePayload&& other) noexcept
        : owned_(std::move(other.owned_)),
          bytes_(owned_.empty() ? other.bytes_ : std::span<const std::byte>(owned_)) {}
    BundlePayload(const BundlePayload&) = delete;
    BundlePayload& operator=(const BundlePayload&) = delete;
    BundlePayload& operator=(BundlePayload&&) = delete;
    std::span<const std::byte> bytes() const { return bytes_; }
    // The bytes as a vector of their own (copied when they are the bundle's).
    std::vector<std::byte> take() && {
        if (owned_.empty())
            return {bytes_.begin(), bytes_.end()};
        bytes_ = {};
        return std::move(owned_);
    }

private:
    std::vector<std::byte> owned_;
    std::span<const std::byte> bytes_;
};

class Bundle {
public:
    // Reads a whole bundle file's bytes; nullopt with `error` set when the bytes are not a
    // well-formed bundle (bad magic, truncated, index out of range, duplicate addresses).
    static std::optional<Bundle> parse(std::vector<std::byte> bytes, std::string* error);

    const BundleEntry* find(const std::string& address) const;
    // The payload of a bundle that holds its bytes (empty for one that does not).
    std::span<const std::byte> payload(const BundleEntry& entry) const;
    // The payload: from memory, or read from the bundle's file for a bundle that gave up its
    // bytes; nullopt with `error` when the file cannot be read or no longer holds the bytes it
    // held when this bundle was read (any thread).
    std::optional<BundlePayload> read(const BundleEntry& entry, std::string* error) const;
    // The same index without the bytes, reading payloads from `file` (where these bytes were
    // read from); each payload's digest is taken now, to check what is read later.
    Bundle without_bytes(std::filesystem::path file) const;
    bool holds_bytes() const { return file_.empty(); }
    const std::filesystem::path& file() const { return file_; }
    const std::vector<BundleEntry>& entries() const { return entries_; }
    // The bytes held, or for a bundle without them its index's size.
    std::size_t memory_bytes() const { return holds_bytes() ? bytes_.size() : index_bytes_; }

private:
    std::vector<std::byte> bytes_;
    std::size_t payload_start_ = 0;
    std::size_t index_bytes_ = 0;
    std::vector<BundleEntry> entries_;
    std::map<std::string, std::size_t> by_address_;
    // For a bundle without its bytes: the file, and a digest of each entry's payload.
    std::filesystem::path file_;
    std::vector<std::uint64_t> digests_;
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
