/*
 * Joins a URL's folder and a relative path as plain text, without resolving dot segments.
 */
#include "engine/assets/content_fetcher.h"

#include <string_view>

namespace pelumo {
std::string resolve_url(const std::string& base, const std::string& relative) {
    if (relative.find("://") != std::string::npos)
        return relative;
    std::string folder = base;
    // Cut first, since a slash inside a query would be taken for the folder's end.
    const auto query = folder.find_first_of("?#");
    if (query != std::string::npos)
        folder.erase(query);
    const auto slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + relative;
}

}  // namespace pelumo
