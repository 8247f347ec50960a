/*
 * Takes a page's address apart into scheme, path and query arguments. parse_web_view_message()
 * gets the scheme from url_scheme(), cuts the rest at its separators and only then runs
 * percent_decode() on each piece, so an escaped "&", "=" or "?" stays part of its text.
 */
#include "engine/web/web_message.h"

#include <cctype>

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

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while a cut-off
        // "%4" or a bad "%zz" is kept as written.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plus_is_space && c == '+' ? ' ' : c);
    }
    return out;
}

std::string url_scheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        const bool ok =
            std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return {};
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

std::optional<WebViewMessage> parse_web_view_message(std::string_view url) {
    WebViewMessage m;
    m.Scheme = url_scheme(url);
    if (m.Scheme.empty())
        return std::nullopt;
    m.RawMessage = std::string(url);
    // The scheme has as many characters as in the address, only lower-cased, so its size plus one
    // skips the colon.
    std::string_view rest = url.substr(m.Scheme.size() + 1);
    if (rest.starts_with("//"))
        rest.remove_prefix(2);
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    const auto q = rest.find('?');
    // Without a "?", q is npos and the path is all that is left. Slashes are trimmed before
    // decoding, so a final "%2F" survives.
    std::string_view path = rest.substr(0, q);
    while (path.ends_with('/')) path.remove_suffix(1);
    m.Path = percent_decode(path, false);
    if (q == std::string_view::npos)
        return m;
    std::string_view query = rest.substr(q + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            const std::string key = percent_decode(pair.substr(0, eq), true);
            // An argument without "=" is kept with an empty value.
            const std::string value = eq == std::string_view::npos
                                          ? std::string()
                                          : percent_decode(pair.substr(eq + 1), true);
            m.Args.emplace(key, value);  // the first of a repeated key wins
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return m;
}

}  // namespace pelumo
