/*
 * Builds page addresses and decides which ones count as the product's own. The checks build on
 * each other: PageOrigin reduces an address to scheme, host and port, IsProductPage compares that
 * with the two configured addresses, and MaySendToken then looks at the scheme and host. An
 * address that cannot be reduced yields an empty origin, which is never accepted. The functions
 * share no state.
 */
#include "logic/web/web_page_address.h"

#include <cctype>

namespace Hotfix::Web {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char c) {
    out.push_back('%');
    // High four bits first: "&" is 0x26, which gives "%26".
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast is needed because std::tolower is undefined for negative values, which a non-ASCII
    // char can have.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.starts_with("127.");
}

}  // namespace

std::string JoinPageUrl(std::string_view base, std::string_view path) {
    while (base.ends_with('/')) base.remove_suffix(1);
    while (path.starts_with('/')) path.remove_prefix(1);
    // All slashes at the seam are gone by now, so "base/" and "/cs/index.html" give
    // "base/cs/index.html"; an empty path leaves "base/".
    std::string out(base);
    out += '/';
    out += path;
    return out;
}

std::string EncodeQueryComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: "é"
        // turns into "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c))
            out.push_back(ch);
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string EscapeUri(std::string_view url) {
    static constexpr std::string_view kNotAllowed = "\"<>\\^`{|} ";
    std::string out;
    out.reserve(url.size());
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x21 || c >= 0x7f || kNotAllowed.find(ch) != std::string_view::npos)
            AppendEscaped(out, c);
        else
            out.push_back(ch);
    }
    return out;
}

// The pairs ("a", "1&2") and ("b", "") add "?a=1%262&b=": an empty value keeps its key and "=".
std::string BuildPageUrl(std::string_view action, const WebParams& params) {
    std::string url(action);
    url += '?';
    for (const auto& [key, value] : params) {
        url += EncodeQueryComponent(key);
        url += '=';
        url += EncodeQueryComponent(value);
        url += '&';
    }
    url.pop_back();  // the last "&", or the "?" when there are no parameters
    return url;
}

std::string PageOrigin(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos)
        return {};
    const std::string scheme = Lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https")
        return {};
    std::string_view rest = url.substr(sep + 3);
    // Cut before the search for "@", so that an "@" in the path or query is not taken for the end
    // of user information.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);  // user information is not part of the origin
    std::string authority = Lower(rest);
    if (authority.empty())
        return {};
    const auto colon = authority.rfind(':');
    // A "]" after the last colon means the colon is inside an IPv6 address: "[::1]" has no port,
    // "[::1]:8080" has one.
    const bool has_port =
        colon != std::string::npos && authority.find(']', colon) == std::string::npos;
    // Writing out the default port makes an https address without a port equal to the same one
    // with ":443".
    if (!has_port)
        authority += scheme == "https" ? ":443" : ":80";
    return scheme + "://" + authority;
}

bool IsProductPage(std::string_view url, const pelumo::AppConfig& config) {
    const std::string origin = PageOrigin(url);
    // Without the check for empty, a malformed `url` would match a configured address that is
    // itself unset.
    return !origin.empty() &&
           (origin == PageOrigin(config.website_url) || origin == PageOrigin(config.webapp_url));
}

bool MaySendToken(std::string_view url, const pelumo::AppConfig& config) {
    if (!IsProductPage(url, config))
        return false;
    if (PageOrigin(url).starts_with("https://"))
        return true;
    // Only plain http is left here, since PageOrigin accepts no third scheme.
    return IsLoopbackHost(pelumo::url_host(url));
}

bool IsDialableNumber(std::string_view phone) {
    if (phone.empty() || phone.size() > 32)
        return false;
    for (const char c : phone) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-')
            return false;
    }
    return true;
}

}  // namespace Hotfix::Web
