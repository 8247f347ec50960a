// The app's own rule for a mobile number: eleven digits, a 1, then a digit from 3 to 9; and the
// number as the log may show it.
#pragma once

#include <string>
#include <string_view>

namespace pelumo::server {

bool is_phone(std::string_view text);

// "138****8000": the first three and last four characters of a text of eight or more, "***"
// for anything shorter.
std::string masked_phone(std::string_view text);

}  // namespace pelumo::server
