#include "server/api.h"

#include <httplib.h>

#include <charconv>
#include <optional>

#include "engine/core/log.h"
#include "server/envelopes.h"
#include "server/request_fields.h"
#include "server/request_log.h"

namespace pelumo::server {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kJson = "application/json; charset=utf-8";

std::optional<std::string> field(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) {
        return std::nullopt;
    }
    return req.get_param_value(name);
}

bool is_form(const httplib::Request& req) {
    return req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

std::string bearer_token(const httplib::Request& req) {
    auto header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size()) {
        return {};
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) {
            return {};
        }
    }
    return header.substr(scheme.size());
}

std::string masked_phone(const std::string& phone) {
    return phone.size() == 11 ? phone.substr(0, 3) + "****" + phone.substr(7) : phone;
}

Json record_json(const ClassRecord& record) {
    Json out;
    out["UserID"] = record.UserID;
    out["ClassID"] = record.ClassID;
    out["StudyStatus"] = record.StudyStatus;
    out["StudyCount"] = record.StudyCount;
    out["ChaptersJsonStr"] = record.ChaptersJsonStr;
    return out;
}

constexpr const char* kMissing = "缺少参数或参数格式错误";
constexpr const char* kExpired = "登录已过期，请重新登录";

}  // namespace

Api::Api(const ServerOptions& options, Storage& storage, const ClassTable& table, Clock clock)
    : options_(options),
      clock_(clock),
      accounts_(storage, clock),
      records_(storage, table, clock),
      dev_codes_(options.dev_codes ? std::make_unique<DevCodeBook>(storage, clock) : nullptr) {}

void Api::mount(httplib::Server& server) {
    auto route = [this](void (Api::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            (this->*handler)(req, res);
        };
    };
    const auto& gate_prefix = options_.gate_prefix;
    const auto& logic_prefix = options_.logic_prefix;
    server.Post(gate_prefix + "user/anon/getVerificationCode", route(&Api::send_code));
    server.Post(gate_prefix + "user/getUserInfo", route(&Api::user_info));
    server.Post(logic_prefix + "api/v1/gatelogin", route(&Api::gate_login));
    server.Post(logic_prefix + "api/v1/login", route(&Api::token_login));
    server.Post(logic_prefix + "api/v1/getuserrecord", route(&Api::user_records));
    server.Post(logic_prefix + "api/v1/updateclassrecord", route(&Api::update_record));
    server.Post(logic_prefix + "api/v1/onekeylogin", route(&Api::onekey_login));
    if (dev_codes_) {
        server.Get("/dev/last-code", route(&Api::last_code));
    }
}

std::string Api::error_body(const std::string& path, int status) const {
    std::string text = status == 404   ? "接口不存在"
                       : status == 413 ? "请求内容过大"
                       : status == 411 ? "请求须带内容长度"
                       : status >= 500 ? "服务器异常"
                                       : "请求无效";
    if (path.rfind(options_.gate_prefix + "user/", 0) == 0) {
        return gate_reply(kGateRefused, text, clock_());
    }
    return logic_reply(status, text);
}

void Api::gate(httplib::Response& res, int result, const std::string& description) const {
    res.set_content(gate_reply(result, description, clock_()), kJson);
}

void Api::logic(httplib::Response& res, int status, const std::string& message,
                const std::string& data) const {
    res.set_content(logic_reply(status, message, data), kJson);
}

void Api::send_code(const httplib::Request& req, httplib::Response& res) {
    auto phone = field(req, "phone");
    if (!is_form(req) || !phone) {
        return gate(res, kGateRefused, kMissing);
    }
    if (!dev_codes_) {
        Log::error("no text-message service is configured: the code for " + masked_phone(*phone) +
                   " cannot be delivered (--dev-codes writes codes to this log instead)");
        return gate(res, kGateRefused, "短信服务暂不可用");
    }
    auto sent = accounts_.request_code(*phone);
    switch (sent.outcome) {
        case CodeOutcome::BadPhone:
            return gate(res, kGateRefused, "手机号码格式不正确");
        case CodeOutcome::TooSoon:
            return gate(res, kGateRefused, "验证码发送过于频繁，请稍后再试");
        case CodeOutcome::Sent:
            dev_codes_->deliver(*phone, sent.code);
            return gate(res, kGateOk, "验证码已发送");
    }
}

void Api::user_info(const httplib::Request& req, httplib::Response& res) {
    auto uid_text = field(req, "uid");
    auto token = field(req, "token");
    auto uid = uid_text ? parse_int<std::int64_t>(*uid_text) : std::nullopt;
    if (!is_form(req) || !uid || !token) {
        return gate(res, kGateRefused, kMissing);
    }
    auto user = accounts_.user_for_token(TokenKind::Gate, *token);
    if (!user || user->uid != *uid) {
        return gate(res, kGateRefused, kExpired);
    }
    Json extra;
    extra["info"] = {
        {"sex", 0}, {"alias", masked_phone(user->phone)}, {"age", 0}, {"headThumb", ""}};
    res.set_content(gate_reply(kGateOk, "成功", clock_(), extra), kJson);
}

void Api::gate_login(const httplib::Request& req, httplib::Response& res) {
    auto phone = field(req, "phone");
    auto code = field(req, "verificationCode");
    if (!is_form(req) || !phone || !code) {
        return logic(res, 400, kMissing);
    }
    auto signed_in = accounts_.sign_in_with_code(*phone, *code);
    switch (signed_in.outcome) {
        case SignInOutcome::BadPhone:
            return logic(res, 400, "手机号码格式不正确");
        case SignInOutcome::NoCode:
            return logic(res, 401, "请先获取验证码");
        case SignInOutcome::Expired:
            return logic(res, 401, "验证码已过期，请重新获取");
        case SignInOutcome::Wrong:
            return logic(res, 401, "验证码错误");
        case SignInOutcome::TooManyTries:
            return logic(res, 429, "验证码错误次数过多，请重新获取");
        case SignInOutcome::SignedIn:
            break;
    }
    Json data;
    data["token"] = signed_in.logic_token;
    data["gatersp"] = {{"uid", signed_in.user.uid},
                       {"phone", signed_in.user.phone},
                       {"token", signed_in.gate_token}};
    Log::info("signed in with a code: uid " + std::to_string(signed_in.user.uid));
    logic(res, kStatusOk, "登录成功", data.dump());
}

void Api::token_login(const httplib::Request& req, httplib::Response& res) {
    auto body = json_object(req.body);
    auto token = body ? json_string(*body, "token") : std::nullopt;
    if (!token) {
        return logic(res, 400, kMissing);
    }
    auto user = accounts_.user_for_token(TokenKind::Logic, *token);
    if (!user) {
        return logic(res, 401, kExpired);
    }
    Json data;
    data["UserID"] = std::to_string(user->uid);
    data["Phone"] = user->phone;
    logic(res, kStatusOk, "登录成功", data.dump());
}

void Api::user_records(const httplib::Request& req, httplib::Response& res) {
    auto phone = field(req, "userid");
    auto uid_text = field(req, "uid");
    auto token = field(req, "token");
    auto type_text = field(req, "typeId");
    auto uid = uid_text ? parse_int<std::int64_t>(*uid_text) : std::nullopt;
    auto type = type_text ? parse_int<int>(*type_text) : std::nullopt;
    if (!is_form(req) || !phone || !uid || !token || !type) {
        return logic(res, 400, kMissing);
    }
    auto user = accounts_.user_for_token(TokenKind::Gate, *token);
    if (!user) {
        return logic(res, 401, kExpired);
    }
    if (user->uid != *uid || user->phone != *phone) {
        return logic(res, 403, "无权访问该用户的数据");
    }
    Json list = Json::array();
    for (const auto& record : records_.list(user->uid, user->phone)) {
        list.push_back(record_json(record));
    }
    logic(res, kStatusOk, "成功", list.dump());
}

void Api::update_record(const httplib::Request& req, httplib::Response& res) {
    auto user = accounts_.user_for_token(TokenKind::Logic, bearer_token(req));
    if (!user) {
        return logic(res, 401, kExpired);
    }
    auto body = json_object(req.body);
    if (!body) {
        return logic(res, 400, kMissing);
    }
    auto user_id = json_string(*body, "UserID");
    auto class_id = json_int(*body, "ClassID");
    auto status = json_int(*body, "StudyStatus");
    auto count = json_int(*body, "StudyCount");
    auto chapters = json_string(*body, "ChaptersJsonStr");
    if (!user_id || !class_id || !status || !count || !chapters) {
        return logic(res, 400, kMissing);
    }
    if (*user_id != user->phone) {
        return logic(res, 403, "无权修改该用户的数据");
    }
    ClassRecord record{*user_id, *class_id, *status, *count, *chapters};
    if (!records_.store(user->uid, record)) {
        return logic(res, 404, "没有这个课程");
    }
    logic(res, kStatusOk, "保存成功");
}

void Api::onekey_login(const httplib::Request& req, httplib::Response& res) {
    // The one-click text comes from the phone's carrier service through the host app; this
    // server has no such service to check it with, so it records the request and declines.
    Log::warn("one-click sign-in request (" + std::to_string(req.body.size()) +
              " bytes) declined: no one-click sign-in service is configured");
    logic(res, 501, "一键登录暂未开通，请使用验证码登录");
}

void Api::last_code(const httplib::Request& req, httplib::Response& res) {
    if (!is_loopback(req.remote_addr)) {
        res.status = 403;
        res.set_content("forbidden", "text/plain; charset=utf-8");
        return;
    }
    auto code = dev_codes_->last(req.get_param_value("phone"));
    if (!code) {
        res.status = 404;
        res.set_content("no code", "text/plain; charset=utf-8");
        return;
    }
    res.set_content(*code, "text/plain; charset=utf-8");
}

}  // namespace pelumo::server
