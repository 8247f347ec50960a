#include "server/request_fields.h"

#include <cstdint>

namespace pelumo::server {

std::optional<int> json_int(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    auto value = it->get<std::int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<std::string> json_string(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<nlohmann::json> json_object(const std::string& body) {
    auto value = nlohmann::json::parse(body, nullptr, false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace pelumo::server
