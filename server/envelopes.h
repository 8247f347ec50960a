// The two reply envelopes the app decodes: the logic server's `Response` (`status` 200 for
// success, `message`, and the payload as JSON text in `data`) and the gateway's `GateResponse`
// (`result` 1 for success, `description`, `systemTime` in milliseconds).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace pelumo::server {

inline constexpr int kStatusOk = 200;
inline constexpr int kGateOk = 1;
inline constexpr int kGateRefused = 0;

// `data` is the payload's JSON text (empty for none).
std::string logic_reply(int status, const std::string& message, const std::string& data = "");

// `extra` holds further top-level fields (for example `info`); it must be an object or null.
std::string gate_reply(int result, const std::string& description, std::int64_t system_time,
                       const nlohmann::ordered_json& extra = nullptr);

}  // namespace pelumo::server
