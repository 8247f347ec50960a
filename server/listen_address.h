// Where the server listens: the `--listen` host resolved to numeric addresses first, so the
// rule that plain HTTP stays on loopback is checked against the addresses the socket will
// really use, never against how the host name is spelt.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pelumo::server {

using HostResolver = std::function<std::vector<std::string>(const std::string& host)>;

// The numeric addresses of `host` (a name or a numeric address); throws std::runtime_error when
// it resolves to nothing.
std::vector<std::string> resolve_host(const std::string& host);

// The numeric address to bind for `host`: its first address. Without TLS every address the
// host resolves to must be a loopback one; throws std::runtime_error otherwise.
std::string listen_address(const std::string& host, bool tls,
                           const HostResolver& resolve = resolve_host);

}  // namespace pelumo::server
