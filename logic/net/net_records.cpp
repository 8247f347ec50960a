/*
 * Converts between JSON and the records exchanged with the two servers. The JSON library finds
 * these from_json and to_json overloads by argument type, so get<T>() on an envelope also decodes
 * its nested records. Decoding goes field by field through take, writing into a record that
 * already holds its defaults. Encoding exists only for the common device fields.
 */
#include "logic/net/net_records.h"

#include "logic/core/json_field.h"

namespace Hotfix::Net {

namespace {

template <class T>
void take(const nlohmann::json& j, const char* key, T& out) {
    Tool::ReadField(j, key, out);
}

}  // namespace

std::string GateResponse::Description() const {
    static constexpr std::string_view from = "Qorp";
    static constexpr std::string_view to = "Fennimor";
    std::string text = description;
    // The search resumes behind the inserted text, so a replacement is never scanned again: a
    // 4-letter match at 0 becomes 8 letters and the next search starts at 8.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void from_json(const nlohmann::json& j, Response& r) {
    take(j, "status", r.status);
    take(j, "message", r.message);
    // The payload travels as JSON text; a server that nests it as JSON is read the same way.
    auto it = j.find("data");
    // Both {"data":"{\"a\":1}"} and {"data":{"a":1}} leave the text {"a":1} in data. An absent or
    // null payload leaves it empty.
    if (it != j.end() && !it->is_null())
        r.data = it->is_string() ? it->get<std::string>() : it->dump();
}

void from_json(const nlohmann::json& j, GateResponse& r) {
    take(j, "result", r.result);
    take(j, "description", r.description);
    take(j, "systemTime", r.systemTime);
}

void from_json(const nlohmann::json& j, GateUserInfo& r) {
    take(j, "sex", r.sex);
    take(j, "alias", r.alias);
    take(j, "age", r.age);
    take(j, "headThumb", r.headThumb);
}

void from_json(const nlohmann::json& j, GateUserInfoResponse& r) {
    // The cast selects the GateResponse overload for the shared fields; without it this function
    // would call itself endlessly.
    from_json(j, static_cast<GateResponse&>(r));
    take(j, "info", r.info);
}

void from_json(const nlohmann::json& j, GateRsp& r) {
    take(j, "uid", r.uid);
    take(j, "phone", r.phone);
    take(j, "token", r.token);
}

void from_json(const nlohmann::json& j, LoginResponeData& r) {
    take(j, "token", r.token);
    take(j, "gatersp", r.gatersp);
}

void from_json(const nlohmann::json& j, UserData& r) {
    take(j, "UserID", r.UserID);
    take(j, "Phone", r.Phone);
}

void from_json(const nlohmann::json& j, GateLoginInfo& r) {
    take(j, "needComplementInfo", r.needComplementInfo);
    take(j, "uid", r.uid);
    take(j, "phone", r.phone);
    take(j, "token", r.token);
}

void from_json(const nlohmann::json& j, GateLoginResponse& r) {
    // Shared envelope fields first, through the base overload, as in GateUserInfoResponse.
    from_json(j, static_cast<GateResponse&>(r));
    take(j, "info", r.info);
}

void from_json(const nlohmann::json& j, SendVcodeData& r) {
    take(j, "Phone", r.Phone);
}

void to_json(nlohmann::ordered_json& j, const PostCommonData& r) {
    // ordered_json keeps this order, and AppendCommon relies on it and on each value being a
    // string.
    j = nlohmann::ordered_json{{"deviceTypes", r.deviceTypes},       {"appNames", r.appNames},
                               {"app_pkg_name", r.app_pkg_name},     {"versions", r.versions},
                               {"client_version", r.client_version}, {"channels", r.channels},
                               {"deviceImei", r.deviceImei}};
}

}  // namespace Hotfix::Net
