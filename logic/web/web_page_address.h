// Addresses of the product's web pages: a page is its host's base address joined to its path
// with exactly one "/"; parameters are added with each key and value percent-encoded, so a value
// holding "&", "=" or "#" stays one value. The gateway token goes only to the two configured
// hosts, and outside loopback only over HTTPS. Page messages calling into the app are honoured
// only from pages of those hosts.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/app_config.h"

namespace Hotfix::Web {

// The product's pages, below the product website or the web-app host.
inline constexpr const char* kUserAgreementPage = "UserAgreement.html";
inline constexpr const char* kPrivacyPage = "privacy.html";
inline constexpr const char* kChildrensPrivacyPage = "ChildrensPrivacy.html";
inline constexpr const char* kDestroyPage = "com/destroy.html";
inline constexpr const char* kServicePage = "/cs/index.html";

// Parameters in the order they go into the address.
using WebParams = std::vector<std::pair<std::string, std::string>>;

// `base` and `path` joined with exactly one "/" between them.
std::string JoinPageUrl(std::string_view base, std::string_view path);

// Every byte but the unreserved characters (letters, digits, "-", ".", "_", "~") as "%XX".
std::string EncodeQueryComponent(std::string_view text);

// Bytes that may not stand in an address (spaces, controls, non-ASCII, and "\"", "<", ">",
// "\\", "^", "`", "{", "|", "}") as "%XX"; reserved characters and existing escapes stay.
std::string EscapeUri(std::string_view url);

// `action`, "?", then "key=value" for every parameter joined by "&" (keys and values encoded);
// no "?" without parameters.
std::string BuildPageUrl(std::string_view action, const WebParams& params);

// Scheme, host and port of an http(s) address in lower case ("https://app.example.org:443"),
// empty for anything else.
std::string PageOrigin(std::string_view url);

// True when `url` is a page of the product website or of the web-app host.
bool IsProductPage(std::string_view url, const pelumo::AppConfig& config);

// True when the gateway token may go into `url`: a product page, over HTTPS or on loopback.
bool MaySendToken(std::string_view url, const pelumo::AppConfig& config);

// A number for the dial prompt: one to 32 characters, digits, "+" and "-" only.
bool IsDialableNumber(std::string_view phone);

}  // namespace Hotfix::Web
