#include "engine/net/http_url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace pelumo::http_url {
namespace {

std::string escape(std::string_view text) {
    // The handle argument is unused by libcurl's escaping.
    std::unique_ptr<char, decltype(&curl_free)> out(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    return out ? std::string(out.get()) : std::string();
}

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

}  // namespace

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
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    const std::string text(url);
    if (!u ||
        curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return "<bad url>";
    }
    for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY,
                           CURLUPART_FRAGMENT}) {
        curl_url_set(u.get(), part, nullptr, 0);
    }
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || !out)
        return "<bad url>";
    std::string result(out);
    curl_free(out);
    return result;
}

}  // namespace pelumo::http_url
