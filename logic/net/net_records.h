// The records the app and its two servers exchange: the logic server's reply envelope `Response`
// (its payload is JSON text inside `data`), the gateway's `GateResponse`, their payloads, and the
// seven common device fields as a record. Decoding takes the listed fields by name and ignores the
// rest; a missing field keeps its default, a field of the wrong kind is a decoding error.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace Hotfix::Net {

struct Response {
    int status = 0;  // 200: success
    std::string message;
    std::string data;  // the payload's JSON text; may be empty
};

struct GateResponse {
    static constexpr int GateRESPONSE_OK = 1;
    int result = 0;  // 1: success
    std::string description;
    std::int64_t systemTime = 0;

    // `description` with every "Qorp" read as "Fennimor".
    std::string Description() const;
};

struct GateUserInfo {
    int sex = 0;
    std::string alias;
    int age = 0;
    std::string headThumb;
};

struct GateUserInfoResponse : GateResponse {
    GateUserInfo info;
};

struct GateRsp {
    std::int64_t uid = 0;
    std::string phone;
    std::string token;  // the gateway token
};

// The payload of a code sign-in.
struct LoginResponeData {
    std::string token;  // the logic-server token
    GateRsp gatersp;
};

// The payload of a token sign-in.
struct UserData {
    std::string UserID;
    std::string Phone;
};

// Declared records that nothing reads or sends.
struct GateLoginInfo {
    int needComplementInfo = 0;
    std::int64_t uid = 0;
    std::string phone;
    std::string token;
};
struct GateLoginResponse : GateResponse {
    GateLoginInfo info;
};
struct SendVcodeData {
    std::string Phone;
};

// The seven common fields as a typed record, in their sending order.
struct PostCommonData {
    std::string deviceTypes;
    std::string appNames;
    std::string app_pkg_name;
    std::string versions;
    std::string client_version;
    std::string channels;
    std::string deviceImei;
};

void from_json(const nlohmann::json& j, Response& r);
void from_json(const nlohmann::json& j, GateResponse& r);
void from_json(const nlohmann::json& j, GateUserInfo& r);
void from_json(const nlohmann::json& j, GateUserInfoResponse& r);
void from_json(const nlohmann::json& j, GateRsp& r);
void from_json(const nlohmann::json& j, LoginResponeData& r);
void from_json(const nlohmann::json& j, UserData& r);
void from_json(const nlohmann::json& j, GateLoginInfo& r);
void from_json(const nlohmann::json& j, GateLoginResponse& r);
void from_json(const nlohmann::json& j, SendVcodeData& r);
void to_json(nlohmann::ordered_json& j, const PostCommonData& r);

}  // namespace Hotfix::Net
