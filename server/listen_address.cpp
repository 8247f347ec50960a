/*
 * Turns a host into numeric addresses with the system resolver and picks the first to bind, but
 * without TLS it first goes through the whole list and throws at an address that is not loopback.
 */
#include "server/listen_address.h"

#include <netdb.h>
#include <sys/socket.h>

#include <stdexcept>

#include "server/request_log.h"

namespace pelumo::server {

std::vector<std::string> resolve_host(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        throw std::runtime_error("cannot resolve " + host + ": " + gai_strerror(rc));
    }
    std::vector<std::string> out;
    for (auto* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        // NI_NUMERICHOST gives the address as digits, with no reverse lookup; one that fails to
        // convert is skipped.
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) ==
            0) {
            out.emplace_back(text);
        }
    }
    freeaddrinfo(found);
    if (out.empty()) {
        throw std::runtime_error("cannot resolve " + host);
    }
    return out;
}

std::string listen_address(const std::string& host, bool tls, const HostResolver& resolve) {
    auto addresses = resolve(host);
    if (addresses.empty()) {
        throw std::runtime_error("cannot resolve " + host);
    }
    if (!tls) {
        for (const auto& address : addresses) {
            if (!is_loopback(address)) {
                throw std::runtime_error(
                    "plain HTTP is for loopback only; give --tls-cert and --tls-key to listen "
                    "on " +
                    host + (address == host ? "" : " (" + address + ")"));
            }
        }
    }
    return addresses.front();
}

}  // namespace pelumo::server
