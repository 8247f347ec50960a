/*
 * Brings addresses of both families into one 16-byte form, so a single prefix comparison serves
 * IPv4 and IPv6. The configured networks are parsed once at construction; each lookup then parses
 * the address and scans them in order. Finding the caller starts from the connection's peer and
 * walks the forwarded list backwards for as long as the address reached is a trusted one.
 */
#include "server/forwarded.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

namespace pelumo::server {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool is_mapped(const std::array<std::uint8_t, 16>& bytes) {
    return std::memcmp(bytes.data(), kMappedPrefix.data(), kMappedPrefix.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Compares whole bytes first, then the leading bits of the next one. An IPv4 /12 is stored as 108:
// 13 whole bytes, then 4 bits under mask 0xf0, so with 16 in the network's second octet, 20
// matches and 32 does not. A prefix of 128 returns before byte 16 would be read.
bool matches(const std::array<std::uint8_t, 16>& address, const std::array<std::uint8_t, 16>& net,
             int prefix) {
    int whole = prefix / 8;
    if (std::memcmp(address.data(), net.data(), static_cast<std::size_t>(whole)) != 0) {
        return false;
    }
    int rest = prefix % 8;
    if (rest == 0) {
        return true;
    }
    auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    return (address[whole] & mask) == (net[whole] & mask);
}

}  // namespace

std::optional<std::array<std::uint8_t, 16>> parse_address(std::string_view text) {
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) {
        return std::nullopt;
    }
    // inet_pton needs a terminated string, which a view does not guarantee.
    std::string copy(text);
    std::array<std::uint8_t, 16> bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        std::memcpy(bytes.data(), kMappedPrefix.data(), kMappedPrefix.size());
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        std::memcpy(bytes.data(), &v6, 16);
        return bytes;
    }
    return std::nullopt;
}

std::string address_text(const std::array<std::uint8_t, 16>& bytes) {
    char text[INET6_ADDRSTRLEN] = {};
    if (is_mapped(bytes)) {
        inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
    } else {
        inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    }
    return text;
}

TrustedProxies::TrustedProxies(const std::vector<std::string>& entries) {
    for (const auto& entry : entries) {
        std::string_view text = entry;
        auto slash = text.find('/');
        auto address = parse_address(text.substr(0, slash));
        Network net;
        bool ok = address.has_value();
        if (ok) {
            net.bytes = *address;
            bool v4 = is_mapped(net.bytes);
            int widest = v4 ? 32 : 128;
            int bits = widest;
            if (slash != std::string_view::npos) {
                auto digits = text.substr(slash + 1);
                // Digits alone rule out signs and spaces, and at most three of them keep std::stoi
                // within range.
                ok = !digits.empty() && digits.size() <= 3 &&
                     digits.find_first_not_of("0123456789") == std::string_view::npos;
                bits = ok ? std::stoi(std::string(digits)) : 0;
                ok = ok && bits <= widest;
            }
            // IPv4 bits are counted after the 96-bit mapped prefix, so /8 becomes 104. The width
            // check above uses the family's own limit, which refuses /33 for IPv4.
            net.prefix = v4 ? bits + 96 : bits;
        }
        if (!ok) {
            throw std::invalid_argument(
                "--trusted-proxy wants an address or a network "
                "(ADDRESS/BITS), got \"" +
                entry + "\"");
        }
        networks_.push_back(net);
    }
}

bool TrustedProxies::contains(std::string_view address) const {
    auto bytes = parse_address(address);
    if (!bytes) {
        return false;
    }
    for (const auto& net : networks_) {
        if (matches(*bytes, net.bytes, net.prefix)) {
            return true;
        }
    }
    return false;
}

// With trusted peer P1 and the value "C, P2", where P2 is trusted too, the walk accepts P2,
// reaches C, which is not trusted, and returns it. Anything listed before C is ignored, because C
// could have written it.
std::string TrustedProxies::caller(std::string_view peer,
                                   const std::vector<std::string_view>& forwarded) const {
    if (!contains(peer)) {
        return std::string(peer);
    }
    std::vector<std::string_view> hops;
    for (auto value : forwarded) {
        while (true) {
            auto comma = value.find(',');
            // Blank pieces are kept as hops; they fail to parse below and so stop the walk instead
            // of being skipped over.
            hops.push_back(trimmed(value.substr(0, comma)));
            if (comma == std::string_view::npos) {
                break;
            }
            value.remove_prefix(comma + 1);
        }
    }
    std::string nearest(peer);
    // From the nearest hop outwards: each trusted proxy vouches for the hop before it.
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        auto bytes = parse_address(*it);
        if (!bytes) {
            // An unreadable hop ends the chain, and the last address that was established stands.
            return nearest;
        }
        // Rewritten in its usual form, so different spellings of one address give the same caller
        // text.
        nearest = address_text(*bytes);
        if (!contains(nearest)) {
            return nearest;
        }
    }
    return nearest;
}

}  // namespace pelumo::server
