// Who is calling, behind a load balancer. The balancer connects from its own address and names
// the client in "X-Forwarded-For"; that header is believed only when the direct peer is one of
// the configured trusted proxies, since any client can send it. Everyone else is known by the
// address its connection comes from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo::server {

class TrustedProxies {
public:
    // Each entry is an address ("10.0.0.5", "::1") or a network ("10.0.0.0/8", "fd00::/8");
    // throws std::invalid_argument naming the first one that is neither.
    explicit TrustedProxies(const std::vector<std::string>& entries = {});

    bool empty() const { return networks_.empty(); }
    bool contains(std::string_view address) const;

    // The caller of a request that came from `peer` with these "X-Forwarded-For" values (every
    // such header in order; each a comma-separated list, the nearest hop last). From an
    // untrusted peer that is the peer. From a trusted one it is the nearest listed address that
    // is not itself a trusted proxy; when the list names only trusted proxies, the first; when
    // there is none, or the nearest entry that matters is not an address, the peer.
    std::string caller(std::string_view peer, const std::vector<std::string_view>& forwarded) const;

private:
    struct Network {
        std::array<std::uint8_t, 16> bytes{};  // IPv4 as an IPv4-mapped IPv6 address
        int prefix = 128;
    };
    std::vector<Network> networks_;
};

// `text` as an IPv6 address (IPv4 mapped), or nothing when it is not a numeric address.
std::optional<std::array<std::uint8_t, 16>> parse_address(std::string_view text);
// The usual text of an address: IPv4 (also when mapped) dotted, IPv6 shortened.
std::string address_text(const std::array<std::uint8_t, 16>& bytes);

}  // namespace pelumo::server
