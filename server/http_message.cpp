/*
 * Header lookups scan the list in the order sent and compare names without regard to case.
 */
#include "server/http_message.h"

#include <strings.h>

namespace pelumo::server {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) {
            return value;
        }
    }
    // A missing header and one sent empty look the same here; has_header() tells them apart.
    return {};
}

bool HttpRequest::has_header(std::string_view name) const {
    for (const auto& entry : headers) {
        if (same_name(entry.first, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace pelumo::server
