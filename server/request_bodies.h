// Reading the JSON bodies the app posts: the token sign-in's {"token": ...} and the class record
// of an upload. Plain functions of the body text, so they can be tested and fuzzed on their own.
// Integers are taken only when they fit their field (a number beyond 64 bits, or one that
// wraps, is refused, not truncated).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/records.h"

namespace pelumo::server {

// The highest `StudyStatus`: every chapter complete.
inline constexpr int kMaxStudyStatus = 3;

// The `token` string of a JSON object, or nothing.
std::optional<std::string> parse_token_body(std::string_view body);

// A class record with every field present and of its type: `UserID` and `ChaptersJsonStr`
// strings, `ClassID` a 32-bit integer, `StudyStatus` 0 to 3, `StudyCount` 0 or more.
std::optional<ClassRecord> parse_record_body(std::string_view body);

}  // namespace pelumo::server
