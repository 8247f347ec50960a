// Keeps sign-in tokens out of the log: every text the API client logs (addresses, forms, request
// and reply bodies, error texts) goes through MaskTokens first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Hotfix::Net {

inline constexpr std::string_view kMasked = "***";

// True for field names that carry a token ("token", in any case).
bool IsTokenField(std::string_view name);

// `text` with the value of every "token" key of a JSON text masked (also inside JSON texts
// nested as strings, like the `data` of a reply), and every occurrence of a non-empty value of
// `known` replaced by the mask.
std::string MaskTokens(std::string text, const std::vector<std::string>& known);

}  // namespace Hotfix::Net
