/*
 * Reads typed members out of parsed JSON, answering nullopt for a missing member, a wrong type or
 * a value out of range. json_object() comes first, as the other readers look names up in the
 * object it returns.
 */
#include "server/request_fields.h"

#include <cstdint>

namespace pelumo::server {

std::optional<int> json_int_in(const nlohmann::json& object, const char* name, std::int64_t low,
                               std::int64_t high) {
    auto it = object.find(name);
    if (it == object.end()) {
        return std::nullopt;
    }
    // The library also counts unsigned numbers as integers, so this test must come first:
    // 18446744073709551615 read as a signed value would become -1.
    if (it->is_number_unsigned()) {
        auto value = it->get<std::uint64_t>();
        // A negative `high` is settled before the cast, which would turn it into a huge bound.
        if (high < 0 || value > static_cast<std::uint64_t>(high) ||
            (low > 0 && value < static_cast<std::uint64_t>(low))) {
            return std::nullopt;
        }
        return static_cast<int>(value);
    }
    if (it->is_number_integer()) {
        auto value = it->get<std::int64_t>();
        if (value < low || value > high) {
            return std::nullopt;
        }
        return static_cast<int>(value);
    }
    return std::nullopt;
}

std::optional<int> json_int(const nlohmann::json& object, const char* name) {
    return json_int_in(object, name, INT32_MIN, INT32_MAX);
}

std::optional<std::string> json_string(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<nlohmann::json> json_object(const std::string& body) {
    // The `false` turns parse exceptions off; broken text gives a discarded value, which is not an
    // object.
    auto value = nlohmann::json::parse(body, nullptr, false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace pelumo::server
