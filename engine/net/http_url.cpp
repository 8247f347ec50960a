/*
 * Builds and trims URL text without keeping any state. Form fields and local paths share one
 * percent-encoder, while for_log() takes a URL apart by hand and puts back only the scheme, host,
 * port and path. It gives a fixed placeholder when the pieces do not fit.
 */
#include "engine/net/http_url.h"

#include <algorithm>
#include <cctype>

namespace pelumo::http_url {
namespace {

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a UTF-8 letter becomes several escapes: "é" (C3 A9) gives "%C3%A9". The
// high four bits pick the first digit and the low four the second.
std::string escape(std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Only text is lowered, so prefix must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        if (std::tolower(a) != prefix[i])
            return false;
    }
    return true;
}

// A scheme is a letter followed by letters, digits, "+", "-" and ".".
bool valid_scheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front())))
        return false;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

}  // namespace

// A space is sent as "%20", not "+". An "&" or "=" inside a field is escaped too, so it cannot be
// taken for a separator.
std::string encode_form(const HttpForm& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty())
            out += '&';
        out += escape(key);
        out += '=';
        out += escape(value);
    }
    return out;
}

bool is_local(std::string_view url) {
    return (!url.empty() && url.front() == '/') || starts_with_nocase(url, "file:");
}

std::string to_transfer_url(std::string_view url) {
    if (url.empty() || url.front() != '/')
        return std::string(url);
    std::string out = "file://";
    std::size_t pos = 0;
    while (pos < url.size()) {
        const std::size_t slash = url.find('/', pos + 1);
        const std::size_t end = slash == std::string_view::npos ? url.size() : slash;
        out += '/';
        out += escape(url.substr(pos + 1, end - pos - 1));
        pos = end;
    }
    return out;
}

std::string for_log(std::string_view url) {
    if (!url.empty() && url.front() == '/')
        return std::string(url);
    constexpr std::string_view bad = "<bad url>";
    for (const char ch : url) {
        // Spaces and control characters never reach a log line.
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f)
            return std::string(bad);
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !valid_scheme(url.substr(0, colon)) ||
        url.substr(colon + 1, 2) != "//") {
        return std::string(bad);
    }
    std::string out;
    for (const char ch : url.substr(0, colon))
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out += "://";
    const std::string_view rest = url.substr(colon + 3);
    const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);
    // The user name, password and login options go.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.empty() && out != "file://")
        return std::string(bad);
    out += authority;
    const std::string_view after = rest.substr(authority_end);
    const std::string_view path =
        after.substr(0, std::min(after.find_first_of("?#"), after.size()));
    out += path.empty() ? std::string_view("/") : path;
    return out;
}

}  // namespace pelumo::http_url
