// What the server writes about each request: method, path, status and time taken, with the
// form or query fields whose values are secrets (tokens, verification codes) masked. Request
// bodies of JSON posts and the Authorization header are never written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelumo::server {

// True for field names whose values must never reach the log.
bool is_secret_field(std::string_view name);

// "name=value name2=***" for the given fields, secrets replaced by "***".
std::string masked_fields(const std::vector<std::pair<std::string, std::string>>& fields);

// True for the loopback addresses 127.0.0.0/8, ::1 and ::ffff:127.x.y.z.
bool is_loopback(std::string_view address);

}  // namespace pelumo::server
