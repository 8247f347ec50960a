/*
 * Turns host JSON into an AndroidMsg and back; Receive hands what Parse yields to the event
 * listeners, and Parse fills the fields through from_json.
 */
#include "logic/account/android_msg.h"

#include "engine/core/log.h"
#include "logic/core/event_manager.h"
#include "logic/core/json_field.h"

namespace Hotfix {

// Syntax errors and failed conversions both throw and end in the one catch, so callers only see an
// empty optional. `error` is written on failure only.
std::optional<AndroidMsg> AndroidMsg::Parse(const std::string& text, std::string& error) {
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        // Text such as `[1]` or `5` is valid JSON and does not throw, so it has to be turned away
        // here.
        if (!j.is_object()) {
            error = "not a JSON object";
            return std::nullopt;
        }
        return j.get<AndroidMsg>();
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

void AndroidMsg::Receive(const std::string& text) {
    std::string error;
    std::optional<AndroidMsg> msg = Parse(text, error);
    if (!msg) {
        pelumo::Log::error("host message dropped: not an AndroidMsg: " + error);
        return;
    }
    EventManager::Broadcast<AndroidMsg>(kEventId, *msg);
}

void from_json(const nlohmann::json& j, AndroidMsg& m) {
    Tool::ReadField(j, "MsgTypeID", m.MsgTypeID);
    Tool::ReadField(j, "StrValue", m.StrValue);
}

void to_json(nlohmann::ordered_json& j, const AndroidMsg& m) {
    j = nlohmann::ordered_json{{"MsgTypeID", m.MsgTypeID}, {"StrValue", m.StrValue}};
}

}  // namespace Hotfix
