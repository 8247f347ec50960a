/*
 * Adds only the slashes that are missing; the leading one goes in first, so back() never meets an
 * empty string.
 */
#include "server/options.h"

namespace pelumo::server {

std::string normalise_prefix(std::string prefix) {
    if (prefix.empty() || prefix.front() != '/') {
        prefix.insert(prefix.begin(), '/');
    }
    if (prefix.back() != '/') {
        prefix.push_back('/');
    }
    return prefix;
}

}  // namespace pelumo::server
