/*
 * Matches the whole text against one pattern, and masks by position alone, without checking that
 * the text is a number.
 */
#include "server/phone.h"

#include <regex>
#include <string>

namespace pelumo::server {

bool is_phone(std::string_view text) {
    // Compiling a regex is costly, so it happens once, on the first call.
    static const std::regex pattern("^1[3456789]\\d{9}$");
    return std::regex_match(std::string(text), pattern);
}

std::string masked_phone(std::string_view text) {
    // Three leading and four trailing characters would show a seven-character text in full.
    if (text.size() < 8) {
        return "***";
    }
    return std::string(text.substr(0, 3)) + "****" + std::string(text.substr(text.size() - 4));
}

}  // namespace pelumo::server
