// Reading the fields of a URL-encoded form body or query string ("a=1&b=x%20y"): percent escapes
// and "+" decoded, fields kept in the order sent. Malformed text (a bad escape, too many
// fields) is refused as a whole rather than guessed at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelumo::server {

using FormFields = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kMaxFormFields = 256;

// Decodes "%XX" escapes, and "+" as a space when `plus_is_space`; nothing on a bad escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

// The fields of `text`; nothing when an escape is malformed or there are more than
// `max_fields` fields. Empty pieces ("a=1&&b=2") are skipped; a piece without "=" is a field
// with an empty value.
std::optional<FormFields> parse_form(std::string_view text,
                                     std::size_t max_fields = kMaxFormFields);

// The value of the first field called `name`, or nothing.
const std::string* find_field(const FormFields& fields, std::string_view name);

}  // namespace pelumo::server
