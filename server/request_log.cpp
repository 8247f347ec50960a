#include "server/request_log.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pelumo::server {

bool is_secret_field(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array kSecret = {"token", "code", "password", "secret", "authorization"};
    return std::any_of(kSecret.begin(), kSecret.end(),
                       [&](const char* word) { return lower.find(word) != std::string::npos; });
}

std::string masked_fields(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) {
            out += ' ';
        }
        out += name;
        out += '=';
        out += is_secret_field(name) ? "***" : value;
    }
    return out;
}

bool is_loopback(std::string_view address) {
    if (address == "::1") {
        return true;
    }
    constexpr std::string_view mapped = "::ffff:";
    if (address.substr(0, mapped.size()) == mapped) {
        address.remove_prefix(mapped.size());
    }
    return address.substr(0, 4) == "127.";
}

}  // namespace pelumo::server
