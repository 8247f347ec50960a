// The app's own rule for a mobile number: eleven digits, a 1, then a digit from 3 to 9.
#pragma once

#include <string_view>

namespace pelumo::server {

bool is_phone(std::string_view text);

}  // namespace pelumo::server
