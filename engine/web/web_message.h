// A message from a web page: the page navigates to an address whose scheme the app registered
// ("appscheme://tel?phone=123"), and the web view hands the app that address taken apart.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pelumo {

struct WebViewMessage {
    std::string RawMessage;  // the whole address as the page asked for it
    std::string Scheme;      // lower case, without "://"
    std::string Path;        // after "://" up to "?" (or "#"), without a trailing "/"
    std::map<std::string, std::string> Args;  // query arguments, percent-decoded
};

// The lower-case scheme of `url` ("https", "appscheme"), empty when it has none.
std::string url_scheme(std::string_view url);

// `url` taken apart; nullopt when it has no scheme followed by ":".
std::optional<WebViewMessage> parse_web_view_message(std::string_view url);

// Percent-decoding ("%E5%8F" and "+" for a space in query values).
std::string percent_decode(std::string_view text, bool plus_is_space);

}  // namespace pelumo
