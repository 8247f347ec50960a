// URL helpers of the HTTP client: form encoding, local paths as file URLs, and URLs made safe to
// write into the log.
#pragma once

#include <string>
#include <string_view>

#include "engine/net/http_types.h"

namespace pelumo::http_url {

// "k1=v1&k2=v2" in the fields' order, every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded.
std::string encode_form(const HttpForm& fields);

// True when the URL's scheme is "file" (in any case) or the URL is an absolute local path.
bool is_local(std::string_view url);

// An absolute local path ("/data/rec.wav") becomes a file URL with each path segment
// percent-encoded; any other URL is returned unchanged.
std::string to_transfer_url(std::string_view url);

// The URL without user name, password, query and fragment, for log lines; "<bad url>" when it
// cannot be parsed.
std::string for_log(std::string_view url);

}  // namespace pelumo::http_url
