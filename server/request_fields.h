// Reading the fields of a request body: whole numbers from form text, and the members of a JSON
// object body. Plain functions, so the request readers can be tested and fuzzed on their own.
#pragma once

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pelumo::server {

// The whole of `text` as an integer of type Int; nullopt for anything else.
template <typename Int>
std::optional<Int> parse_int(const std::string& text) {
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// An int field of a JSON object within [low, high]. Numbers beyond the signed 64-bit range are
// kept by the reader as unsigned ones and compared as such, so none wraps into the range.
std::optional<int> json_int_in(const nlohmann::json& object, const char* name, std::int64_t low,
                               std::int64_t high);
// An int field of a JSON object that fits in 32 bits.
std::optional<int> json_int(const nlohmann::json& object, const char* name);
std::optional<std::string> json_string(const nlohmann::json& object, const char* name);
// The body as a JSON object; nullopt when it is not one.
std::optional<nlohmann::json> json_object(const std::string& body);

}  // namespace pelumo::server
