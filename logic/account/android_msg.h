// `AndroidMsg`: one message from the host application (JSON with the fields `MsgTypeID` and
// `StrValue`), broadcast as event 10. Type 102 carries the one-click sign-in text.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Hotfix {

struct AndroidMsg {
    static constexpr int kEventId = 10;  // the broadcaster's event for host messages
    static constexpr int OneKeyLogin = 102;

    int MsgTypeID = 0;
    std::string StrValue;

    // The message in `text`, or nothing when it is not a JSON object of that shape (the reason
    // in `error`).
    static std::optional<AndroidMsg> Parse(const std::string& text, std::string& error);
    // A JSON message the host sent to the app's bridge: decoded and broadcast as event 10, or
    // logged and dropped when it does not decode.
    static void Receive(const std::string& text);
};

void from_json(const nlohmann::json& j, AndroidMsg& m);
void to_json(nlohmann::ordered_json& j, const AndroidMsg& m);

}  // namespace Hotfix
