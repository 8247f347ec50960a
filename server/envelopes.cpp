/*
 * Builds both replies as ordered JSON, so fields appear in the order they are assigned. The logic
 * payload stays a string inside the reply: {"a":1} is sent with its quotes escaped, and the
 * receiver parses it a second time.
 */
#include "server/envelopes.h"

namespace pelumo::server {

std::string logic_reply(int status, const std::string& message, const std::string& data) {
    nlohmann::ordered_json reply;
    reply["status"] = status;
    reply["message"] = message;
    reply["data"] = data;
    return reply.dump();
}

std::string gate_reply(int result, const std::string& description, std::int64_t system_time,
                       const nlohmann::ordered_json& extra) {
    nlohmann::ordered_json reply;
    reply["result"] = result;
    reply["description"] = description;
    reply["systemTime"] = system_time;
    if (extra.is_object()) {
        for (const auto& [key, value] : extra.items()) {
            // A key equal to one of the three fields above replaces its value.
            reply[key] = value;
        }
    }
    return reply.dump();
}

}  // namespace pelumo::server
