/*
 * Turns posted JSON text into a token or a record in two steps: the body must parse as an object,
 * then each member is read by type and range. A failure at either step gives nullopt, without
 * telling which field was at fault.
 */
#include "server/request_bodies.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "server/request_fields.h"

namespace pelumo::server {

namespace {

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

}  // namespace

std::optional<std::string> parse_token_body(std::string_view body) {
    auto object = json_object(std::string(body));
    return object ? json_string(*object, "token") : std::nullopt;
}

std::optional<ClassRecord> parse_record_body(std::string_view body) {
    auto object = json_object(std::string(body));
    if (!object) {
        return std::nullopt;
    }
    auto user_id = json_string(*object, "UserID");
    // Any int passes here; whether the class exists is decided later by Records::store().
    auto class_id = json_int_in(*object, "ClassID", kIntMin, kIntMax);
    auto status = json_int_in(*object, "StudyStatus", 0, kMaxStudyStatus);
    auto count = json_int_in(*object, "StudyCount", 0, kIntMax);
    auto chapters = json_string(*object, "ChaptersJsonStr");
    if (!user_id || !class_id || !status || !count || !chapters) {
        return std::nullopt;
    }
    return ClassRecord{std::move(*user_id), *class_id, *status, *count, std::move(*chapters)};
}

}  // namespace pelumo::server
