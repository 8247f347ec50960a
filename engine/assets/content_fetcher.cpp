#include "engine/assets/content_fetcher.h"

#include <string_view>

namespace pelumo {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::filesystem::path file_url_path(const std::string& url) {
    constexpr std::string_view kScheme = "file://";
    if (url.compare(0, kScheme.size(), kScheme) != 0)
        return {};
    std::string rest = url.substr(kScheme.size());
    // "file://localhost/x" names the same file as "file:///x".
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/')
        return {};
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
            hex_value(rest[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    return out;
}

std::string resolve_url(const std::string& base, const std::string& relative) {
    if (relative.find("://") != std::string::npos)
        return relative;
    std::string folder = base;
    const auto query = folder.find_first_of("?#");
    if (query != std::string::npos)
        folder.erase(query);
    const auto slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + relative;
}

}  // namespace pelumo
