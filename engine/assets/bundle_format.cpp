/*
 * Reads and writes bundle files and hands out their payloads. parse() checks the header, the index
 * and each entry's range before it returns a Bundle, and later offset arithmetic relies on that. A
 * parsed bundle serves payloads from memory; without_bytes() makes a copy with the index and one
 * digest per entry, whose read() goes to the file and compares. BundleWriter gathers payloads back
 * to back, and finish() puts header, index and payloads in the order parse() expects.
 */
#include "engine/assets/bundle_format.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string_view>

namespace pelumo {
namespace {

// 8 magic bytes and 4 length bytes, 12 in all.
constexpr std::size_t kHeaderSize = sizeof(kBundleMagic) + 4;

bool fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

// A digest of a payload, to notice a file that changed after it was checked whole (its SHA-256
// was checked against the catalogue when it was read); only compared within one run.
std::uint64_t payload_digest(std::span<const std::byte> bytes) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::optional<Bundle> Bundle::parse(std::vector<std::byte> bytes, std::string* error) {
    if (bytes.size() < kHeaderSize ||
        std::memcmp(bytes.data(), kBundleMagic, sizeof(kBundleMagic)) != 0) {
        fail(error, "not a bundle file (bad header)");
        return std::nullopt;
    }
    std::uint32_t index_size = 0;
    for (int i = 3; i >= 0; --i) {
        // Starts from the last byte, the highest: 2C 01 00 00 gives 0x12C, an index of 300 bytes.
        index_size = (index_size << 8) | std::to_integer<std::uint32_t>(bytes[8 + i]);
    }
    // The subtraction cannot wrap, as the header test above ensures at least kHeaderSize bytes.
    if (index_size > bytes.size() - kHeaderSize) {
        fail(error, "bundle truncated inside its index");
        return std::nullopt;
    }
    Bundle bundle;
    bundle.payload_start_ = kHeaderSize + index_size;
    bundle.index_bytes_ = index_size;
    const auto* text = reinterpret_cast<const char*>(bytes.data() + kHeaderSize);
    // The last argument turns exceptions off; a syntax error gives a discarded value, tested next.
    const nlohmann::json index = nlohmann::json::parse(text, text + index_size, nullptr, false);
    if (index.is_discarded() || !index.is_object() || !index.contains("assets") ||
        !index["assets"].is_array()) {
        fail(error, "bundle index is not valid JSON");
        return std::nullopt;
    }
    const std::uint64_t payload_size = bytes.size() - bundle.payload_start_;
    for (const auto& item : index["assets"]) {
        BundleEntry e;
        // at() and get() throw on an absent member or a wrong type; one bad entry rejects the
        // whole bundle.
        try {
            e.address = item.at("address").get<std::string>();
            e.name = item.at("name").get<std::string>();
            e.type = item.at("type").get<std::string>();
            e.offset = item.at("offset").get<std::uint64_t>();
            e.size = item.at("size").get<std::uint64_t>();
            if (item.contains("meta"))
                e.meta = item["meta"];
        } catch (const nlohmann::json::exception& ex) {
            fail(error, std::string("bundle index entry malformed: ") + ex.what());
            return std::nullopt;
        }
        // Compared by subtraction because offset + size could overflow. With 100 payload bytes,
        // offset 90 and size 20 fail (20 > 10), while offset 100 and size 0 pass.
        if (e.offset > payload_size || e.size > payload_size - e.offset) {
            fail(error, "bundle truncated: payload of \"" + e.address + "\" out of range");
            return std::nullopt;
        }
        // The number stored is the position the push_back() below gives this entry.
        if (!bundle.by_address_.emplace(e.address, bundle.entries_.size()).second) {
            fail(error, "bundle lists \"" + e.address + "\" twice");
            return std::nullopt;
        }
        bundle.entries_.push_back(std::move(e));
    }
    bundle.bytes_ = std::move(bytes);
    return bundle;
}

const BundleEntry* Bundle::find(const std::string& address) const {
    auto it = by_address_.find(address);
    return it == by_address_.end() ? nullptr : &entries_[it->second];
}

std::span<const std::byte> Bundle::payload(const BundleEntry& entry) const {
    if (!holds_bytes())
        return {};
    return std::span(bytes_).subspan(payload_start_ + entry.offset, entry.size);
}

Bundle Bundle::without_bytes(std::filesystem::path file) const {
    if (!holds_bytes())
        return *this;
    Bundle slim;
    slim.payload_start_ = payload_start_;
    // Counts the digests too, 8 bytes each: a 1000-byte index with 10 entries gives 1080.
    slim.index_bytes_ = index_bytes_ + entries_.size() * sizeof(std::uint64_t);
    slim.entries_ = entries_;
    slim.by_address_ = by_address_;
    slim.digests_.reserve(entries_.size());
    // Kept in the order of `entries_`, since read() uses one position for both.
    for (const auto& e : entries_) slim.digests_.push_back(payload_digest(payload(e)));
    // The path must not be empty: holds_bytes() tells the two kinds of bundle apart by it.
    slim.file_ = std::move(file);
    return slim;
}

std::optional<BundlePayload> Bundle::read(const BundleEntry& entry, std::string* error) const {
    // This payload borrows the bundle's memory and must not outlive it; one read from the file
    // owns its bytes.
    if (holds_bytes())
        return std::optional<BundlePayload>(std::in_place, payload(entry));
    // `entry` must be an element of this bundle's own `entries_`, as find() returns, not a copy:
    // its position selects the digest.
    const std::size_t index = static_cast<std::size_t>(&entry - entries_.data());
    if (index >= entries_.size()) {
        fail(error, "\"" + entry.address + "\" is not an entry of " + file_.string());
        return std::nullopt;
    }
    // Each call opens its own stream, so concurrent reads share no file position.
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        fail(error, "cannot open " + file_.string() + " again to read \"" + entry.address + "\"");
        return std::nullopt;
    }
    std::vector<std::byte> bytes(entry.size);
    in.seekg(static_cast<std::streamoff>(payload_start_ + entry.offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // read() also sets the fail state when fewer bytes arrive than asked for, so a shortened file
    // ends here.
    if (!in) {
        fail(error, file_.string() + " is shorter than when it was checked: \"" + entry.address +
                        "\" cannot be read again");
        return std::nullopt;
    }
    if (payload_digest(bytes) != digests_[index]) {
        fail(error, file_.string() + " changed since it was checked: \"" + entry.address +
                        "\" reads differently");
        return std::nullopt;
    }
    return std::optional<BundlePayload>(std::in_place, std::move(bytes));
}

void BundleWriter::add(std::string address, std::string name, std::string type,
                       std::span<const std::byte> payload, nlohmann::json meta) {
    // The offset is the payload size before this one is appended: after a first payload of 10
    // bytes, the second starts at 10, without padding.
    BundleEntry e{std::move(address), std::move(name), std::move(type),
                  payload_.size(),    payload.size(),  std::move(meta)};
    payload_.insert(payload_.end(), payload.begin(), payload.end());
    entries_.push_back(std::move(e));
}

std::vector<std::byte> BundleWriter::finish() const {
    // ordered_json writes members in insertion order, so the index text follows the assignments
    // below.
    nlohmann::ordered_json assets = nlohmann::ordered_json::array();
    for (const auto& e : entries_) {
        nlohmann::ordered_json item;
        item["address"] = e.address;
        item["name"] = e.name;
        item["type"] = e.type;
        item["offset"] = e.offset;
        item["size"] = e.size;
        if (!e.meta.is_null())
            item["meta"] = nlohmann::ordered_json::parse(e.meta.dump());
        assets.push_back(std::move(item));
    }
    nlohmann::ordered_json index;
    index["assets"] = std::move(assets);
    const std::string text = index.dump();
    std::vector<std::byte> out;
    out.reserve(kHeaderSize + text.size() + payload_.size());
    for (char c : kBundleMagic) out.push_back(static_cast<std::byte>(c));
    const auto n = static_cast<std::uint32_t>(text.size());
    // Lowest byte first, the reverse of the loop in parse(): 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>((n >> (8 * i)) & 0xff));
    for (char c : text) out.push_back(static_cast<std::byte>(c));
    out.insert(out.end(), payload_.begin(), payload_.end());
    return out;
}

}  // namespace pelumo
