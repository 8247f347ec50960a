#include "server/phone.h"

#include <regex>
#include <string>

namespace pelumo::server {

bool is_phone(std::string_view text) {
    static const std::regex pattern("^1[3456789]\\d{9}$");
    return std::regex_match(std::string(text), pattern);
}

}  // namespace pelumo::server
