/*
 * Serves the gateway's and the logic server's routes: mount binds each path to a handler, which
 * checks its input, calls Accounts or Records and wraps the answer in the envelope of its side.
 * Two pieces of state tie handlers together. The reply cache is filled by user_records and must be
 * invalidated by update_record, and `dev_codes_`, present only when the option is on, decides both
 * whether send_code can deliver and whether the last-code route exists.
 */
#include "server/api.h"

#include <charconv>
#include <optional>

#include "engine/core/log.h"
#include "server/envelopes.h"
#include "server/phone.h"
#include "server/record_reply.h"
#include "server/request_bodies.h"
#include "server/request_fields.h"
#include "server/request_log.h"

namespace pelumo::server {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr std::int64_t kHourMs = 60 * 60 * 1000;
constexpr std::int64_t kMinuteMs = 60 * 1000;
// The longest window a rate-limit counter counts in, and how often old ones are cleared.
constexpr std::int64_t kLongestCounterWindowMs = kHourMs;
constexpr std::int64_t kForgetCountersEveryMs = 10 * kMinuteMs;

// Tells an absent field (nullopt) from one sent empty, which is returned as an empty string and
// left to the handler's later checks.
std::optional<std::string> field(const FormFields& form, const char* name) {
    const auto* value = find_field(form, name);
    if (!value) {
        return std::nullopt;
    }
    return *value;
}

// Matches the start only, so a trailing "; charset=UTF-8" is accepted.
bool is_form(const HttpRequest& req) {
    return req.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

// The scheme is compared without regard to case: "Bearer abc" and "BEARER abc" both give "abc". A
// missing, short or different header gives an empty string, which user_for_token refuses.
std::string bearer_token(const HttpRequest& req) {
    auto header = req.header("Authorization");
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size()) {
        return {};
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // The cast is needed because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) {
            return {};
        }
    }
    return header.substr(scheme.size());
}

constexpr const char* kMissing = "缺少参数或参数格式错误";
constexpr const char* kExpired = "登录已过期，请重新登录";
constexpr const char* kRecordsOk = "成功";

}  // namespace

// The options and the storage are kept by reference, so both must outlive this object.
Api::Api(const ServerOptions& options, Storage& storage, const ClassTable& table, Clock clock)
    : options_(options),
      clock_(clock),
      accounts_(storage, clock),
      records_(storage, table, clock),
      replies_(options.records_cache),
      storage_(storage),
      dev_codes_(options.dev_codes ? std::make_unique<DevCodeBook>(storage, clock) : nullptr) {}

// The mounted handlers capture `this`, so the Api must outlive the router's use of them.
void Api::mount(Router& router) {
    using Handler = void (Api::*)(const HttpRequest&, const FormFields&, HttpResponse&);
    // Form routes read their fields from the body of a form post only; a body that is not a
    // well-formed form gives no fields, which the handler refuses as missing.
    auto route = [this](Handler handler) {
        // The member pointer is captured by copy, since the outer call has returned by the time a
        // request arrives. token_login, update_record and onekey_login ignore the parsed form; the
        // first two parse the raw body themselves.
        return [this, handler](const HttpRequest& req, HttpResponse& res) {
            FormFields form;
            if (is_form(req)) {
                form = parse_form(req.body).value_or(FormFields{});
            }
            (this->*handler)(req, form, res);
        };
    };
    const auto& gate_prefix = options_.gate_prefix;
    const auto& logic_prefix = options_.logic_prefix;
    router.post(gate_prefix + "user/anon/getVerificationCode", route(&Api::send_code));
    router.post(gate_prefix + "user/getUserInfo", route(&Api::user_info));
    router.post(logic_prefix + "api/v1/gatelogin", route(&Api::gate_login));
    router.post(logic_prefix + "api/v1/login", route(&Api::token_login));
    router.post(logic_prefix + "api/v1/getuserrecord", route(&Api::user_records));
    router.post(logic_prefix + "api/v1/updateclassrecord", route(&Api::update_record));
    router.post(logic_prefix + "api/v1/onekeylogin", route(&Api::onekey_login));
    // Mounting this only when the code book exists is what lets last_code use `dev_codes_` without
    // a null test. Being a GET, it takes its fields from the query.
    if (dev_codes_) {
        router.get("/dev/last-code", [this](const HttpRequest& req, HttpResponse& res) {
            last_code(req, parse_form(req.query).value_or(FormFields{}), res);
        });
    }
}

// Specific statuses are tested before the general ranges: 503 has its own text, 502 falls to the
// server-fault text and 400 to the last one. Only the logic envelope carries the number; the
// gateway one carries kGateRefused.
std::string Api::error_body(const std::string& path, int status) const {
    std::string text = status == 404   ? "接口不存在"
                       : status == 413 ? "请求内容过大"
                       : status == 411 ? "请求须带内容长度"
                       : status == 431 ? "请求头过大"
                       : status == 429 ? "连接过多，请稍后再试"
                       : status == 503 ? "服务器繁忙，请稍后再试"
                       : status >= 500 ? "服务器异常"
                                       : "请求无效";
    if (path.rfind(options_.gate_prefix + "user/", 0) == 0) {
        return gate_reply(kGateRefused, text, clock_());
    }
    return logic_reply(status, text);
}

void Api::gate(HttpResponse& res, int result, const std::string& description) const {
    res.set_content(gate_reply(result, description, clock_()), kJson);
}

// `status` goes into the envelope and the HTTP status of `res` is left alone, so a 401 passed here
// is not an HTTP 401.
void Api::logic(HttpResponse& res, int status, const std::string& message,
                const std::string& data) const {
    res.set_content(logic_reply(status, message, data), kJson);
}

// The checks run from cheap to costly: a missing or malformed number is refused before it uses up
// any budget. The early test of `dev_codes_` also guards its use after the code is made.
void Api::send_code(const HttpRequest& req, const FormFields& form, HttpResponse& res) {
    auto phone = field(form, "phone");
    if (!is_form(req) || !phone) {
        return gate(res, kGateRefused, kMissing);
    }
    if (!dev_codes_) {
        Log::error("no text-message service is configured: the code for " + masked_phone(*phone) +
                   " cannot be delivered (--dev-codes writes codes to this log instead)");
        return gate(res, kGateRefused, "短信服务暂不可用");
    }
    if (!is_phone(*phone)) {
        return gate(res, kGateRefused, "手机号码格式不正确");
    }
    // Every code sent costs a text message and reaches someone's phone: besides the rule of
    // one code per number a minute, a caller address and the whole server get a budget. The
    // counters live in the database, so the budget holds across server processes.
    auto now = clock_();
    forget_old_counters(now);
    // A budget of 0 switches the check off together with its counter. With a budget of 10, a count
    // of 10 passes and 11 is refused. The caller's address is tested before the shared budget, so
    // requests refused here do not use up everyone else's.
    if (options_.codes_per_client > 0 &&
        storage_.count_hit("code-ip:" + req.remote_addr, now, kHourMs) >
            static_cast<std::int64_t>(options_.codes_per_client)) {
        Log::warn("code request for " + masked_phone(*phone) + " refused: " + req.remote_addr +
                  " asked for too many codes");
        return gate(res, kGateRefused, "验证码请求过于频繁，请稍后再试");
    }
    if (options_.codes_per_minute > 0 && storage_.count_hit("code-all", now, kMinuteMs) >
                                             static_cast<std::int64_t>(options_.codes_per_minute)) {
        Log::warn("code request for " + masked_phone(*phone) +
                  " refused: too many codes requested in the last minute");
        return gate(res, kGateRefused, "验证码请求过于频繁，请稍后再试");
    }
    // Applies the one-per-minute rule for the number. A TooSoon answer has already been counted
    // against the budgets above.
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

void Api::forget_old_counters(std::int64_t now) {
    // Every caller address that ever asked leaves a counter row; once its window is over no
    // hit counts in it again. Several server processes may clear at once: deleting rows no
    // counter can use is the same done twice.
    auto last = counters_forgotten_ms_.load();
    // Among threads that pass the time test together, only the one that swaps in `now` does the
    // clearing; the others see a changed value and return. After a clearing at minute 0, a call at
    // minute 9 returns and one at minute 10 clears.
    if (now - last < kForgetCountersEveryMs ||
        !counters_forgotten_ms_.compare_exchange_strong(last, now)) {
        return;
    }
    try {
        // The cutoff is the longest window, so an hourly count still in use is not lost; minute
        // counters simply stay longer than they need to.
        storage_.forget_counters(now - kLongestCounterWindowMs);
    } catch (const DbError& e) {
        // A failed clearing must not fail the code request that triggered it. The time is already
        // advanced, so the next attempt comes ten minutes later.
        Log::warn(std::string("old rate-limit counters not cleared: ") + e.what());
    }
}

void Api::user_info(const HttpRequest& req, const FormFields& form, HttpResponse& res) {
    auto uid_text = field(form, "uid");
    auto token = field(form, "token");
    // Text that does not parse as a number is treated like a missing field.
    auto uid = uid_text ? parse_int<std::int64_t>(*uid_text) : std::nullopt;
    if (!is_form(req) || !uid || !token) {
        return gate(res, kGateRefused, kMissing);
    }
    auto user = accounts_.user_for_token(TokenKind::Gate, *token);
    // The token alone is not enough: its owner must be the uid asked for. Both failures get the
    // same reply.
    if (!user || user->uid != *uid) {
        return gate(res, kGateRefused, kExpired);
    }
    Json extra;
    // Only the alias comes from the account, as the masked number; the other values are constants.
    extra["info"] = {
        {"sex", 0}, {"alias", masked_phone(user->phone)}, {"age", 0}, {"headThumb", ""}};
    res.set_content(gate_reply(kGateOk, "成功", clock_(), extra), kJson);
}

void Api::gate_login(const HttpRequest& req, const FormFields& form, HttpResponse& res) {
    auto phone = field(form, "phone");
    auto code = field(form, "verificationCode");
    if (!is_form(req) || !phone || !code) {
        return logic(res, 400, kMissing);
    }
    auto signed_in = accounts_.sign_in_with_code(*phone, *code);
    // Every refusal returns inside the switch, so the code below it runs for SignedIn only.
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
    // The outer token is the logic one and the token inside "gatersp" the gateway one. They are
    // not interchangeable: user_records asks for the gateway token, update_record for the logic
    // token.
    data["token"] = signed_in.logic_token;
    data["gatersp"] = {{"uid", signed_in.user.uid},
                       {"phone", signed_in.user.phone},
                       {"token", signed_in.gate_token}};
    Log::info("signed in with a code: uid " + std::to_string(signed_in.user.uid));
    logic(res, kStatusOk, "登录成功", data.dump());
}

// Signs in again with a stored logic token and issues no new one. "UserID" is sent as a string
// here, while gate_login sends "uid" as a number.
void Api::token_login(const HttpRequest& req, const FormFields&, HttpResponse& res) {
    auto token = parse_token_body(req.body);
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

void Api::user_records(const HttpRequest& req, const FormFields& form, HttpResponse& res) {
    // Despite its name, "userid" carries the phone number; "uid" is the numeric account id. Both
    // must match the token's owner below.
    auto phone = field(form, "userid");
    auto uid_text = field(form, "uid");
    auto token = field(form, "token");
    auto type_text = field(form, "typeId");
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
    // The stamp is passed to find before the records are read and then to put, so it belongs to
    // the time before the read, not after it.
    std::uint64_t stamp = 0;
    auto reply = replies_.find(user->uid, stamp);
    // The shared pointer keeps the text alive for this response even if the cache drops its entry
    // meanwhile.
    if (!reply) {
        reply = std::make_shared<const std::string>(
            record_list_reply(records_.list(user->uid, user->phone), kRecordsOk));
        replies_.put(user->uid, stamp, reply);
    }
    res.set_content(*reply, kJson);
}

void Api::update_record(const HttpRequest& req, const FormFields&, HttpResponse& res) {
    // The token comes from the Authorization header and is checked before the body is parsed, so a
    // caller without a valid one gets no further.
    auto user = accounts_.user_for_token(TokenKind::Logic, bearer_token(req));
    if (!user) {
        return logic(res, 401, kExpired);
    }
    auto record = parse_record_body(req.body);
    if (!record) {
        return logic(res, 400, kMissing);
    }
    // The record's UserID is a phone number as well, so it is compared with the phone and not with
    // the uid.
    if (record->UserID != user->phone) {
        return logic(res, 403, "无权修改该用户的数据");
    }
    if (!records_.store(user->uid, *record)) {
        return logic(res, 404, "没有这个课程");
    }
    // Must follow the store: invalidating earlier would let a concurrent user_records read the old
    // records and cache them again.
    replies_.invalidate(user->uid);
    logic(res, kStatusOk, "保存成功");
}

void Api::onekey_login(const HttpRequest& req, const FormFields&, HttpResponse& res) {
    // The one-click text comes from the phone's carrier service through the host app; this
    // server has no such service to check it with, so it records the request and declines.
    Log::warn("one-click sign-in request (" + std::to_string(req.body.size()) +
              " bytes) declined: no one-click sign-in service is configured");
    logic(res, 501, "一键登录暂未开通，请使用验证码登录");
}

// Answers callers on the same machine only. Unlike the other handlers it uses real HTTP statuses
// and plain text, and a missing phone gets the same 404 as a number without a code.
void Api::last_code(const HttpRequest& req, const FormFields& query, HttpResponse& res) {
    if (!is_loopback(req.remote_addr)) {
        res.status = 403;
        res.set_content("forbidden", "text/plain; charset=utf-8");
        return;
    }
    auto phone = field(query, "phone");
    auto code = phone ? dev_codes_->last(*phone) : std::nullopt;
    if (!code) {
        res.status = 404;
        res.set_content("no code", "text/plain; charset=utf-8");
        return;
    }
    res.set_content(*code, "text/plain; charset=utf-8");
}

}  // namespace pelumo::server
