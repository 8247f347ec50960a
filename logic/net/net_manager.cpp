/*
 * Builds requests for the gateway and the logic server, sends them through the HTTP client and
 * reports the result to the caller as a bool. A request method fills a form or JSON text, logs it
 * masked, puts two handlers into Outcomes and passes them to post_form or post_json, where route
 * picks one once the reply is there. Success handlers decode the envelope and check its own
 * status; the sign-ins also store the identity that later requests read back. Platform objects are
 * looked up at each use and may be null. Handlers capture this, so the manager must outlive its
 * requests.
 */
#include "logic/net/net_manager.h"

#include "engine/net/http_client.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/core/path_utility.h"
#include "logic/data/data_manager.h"
#include "logic/data/stored_keys.h"
#include "logic/net/net_helper.h"
#include "logic/net/token_mask.h"
#include "logic/ui/ui_helper.h"

namespace Hotfix::Manager {

using Net::NetHelper;
using pelumo::HttpOutcome;
using pelumo::HttpResponse;
using pelumo::Log;

namespace {

// Which handlers a request's outcome reaches.
struct Outcomes {
    // Success here means the HTTP exchange only; the handler still has to check the status or
    // result inside the body.
    HotCallback<const HttpResponse&> success;
    HotCallback<const HttpResponse&> failure;  // HTTP error and network error alike
};

// Wraps the two handlers into the single completion function the HTTP client takes. The handlers
// are moved into the lambda because the reply may come after the sender has returned. An outcome
// whose handler is empty is dropped silently.
pelumo::HttpDoneFn route(Outcomes outcomes) {
    return [outcomes = std::move(outcomes)](const HttpResponse& reply) {
        if (reply.outcome == HttpOutcome::Success) {
            if (outcomes.success)
                outcomes.success(reply);
        } else if (outcomes.failure) {
            outcomes.failure(reply);
        }
    };
}

// Callers may pass an empty callback, so results go through this check instead of a direct call.
void report(const HotCallback<bool>& callback, bool value) {
    if (callback)
        callback(value);
}

// No request can be sent: reported like a reply that never came.
HttpResponse no_client_reply() {
    HttpResponse reply;
    reply.outcome = HttpOutcome::NetworkError;
    reply.error = "no HTTP client";
    return reply;
}

void post_form(const std::string& url, const pelumo::HttpForm& form, Outcomes outcomes) {
    pelumo::HttpClient* http = pelumo::Services::get().http;
    // With no client the failure handler runs right here, before the request method returns, so a
    // caller's callback can fire during its own call.
    if (!http)
        return route(std::move(outcomes))(no_client_reply());
    http->post_form(url, form, route(std::move(outcomes)));
}

// Same null-client path as post_form; options carry extras such as the Authorization header and
// are empty by default.
void post_json(const std::string& url, const std::string& json, Outcomes outcomes,
               pelumo::HttpRequestOptions options = {}) {
    pelumo::HttpClient* http = pelumo::Services::get().http;
    if (!http)
        return route(std::move(outcomes))(no_client_reply());
    http->post_json(url, json, route(std::move(outcomes)), std::move(options));
}

}  // namespace

HotCallback<const HttpResponse&> NetManager::DialogThenFalse(HotCallback<bool> callback) {
    return [this, callback](const HttpResponse& reply) {
        // The dialog is requested first and false reported straight after, without waiting for the
        // user to confirm.
        NetErrorRespone(reply);
        report(callback, false);
    };
}

void NetManager::Init() {
    ManagerBase::Init();
    // Tokens an older version kept in the plain stored settings move to the secret store now.
    GateToken();
    // The returned values are dropped: these reads matter for their side effect, since Secret
    // moves a plain copy before it reads.
    Token();
}

// --- platform access

pelumo::StoredSettings* NetManager::Settings() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? &platform->settings() : nullptr;
}

pelumo::SecretStore* NetManager::Secrets() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? &platform->secrets() : nullptr;
}

pelumo::Device* NetManager::DeviceOf() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? &platform->device() : nullptr;
}

NetManager::Facts& NetManager::KeptFacts() {
    const pelumo::Device* device = DeviceOf();
    const std::string id = device ? device->device_id() : std::string();
    // Facts hold for one device object and one id. Without a platform the device is null and the
    // id empty, which matches a fresh Facts, so defaults get cached; once a platform appears the
    // pointer differs and everything is computed again.
    if (m_facts.device != device || m_facts.deviceId != id)
        m_facts = Facts{device, id, {}, {}, {}};
    return m_facts;
}

// --- device and app facts

std::string NetManager::DeviceType() {
    // Every platform kind other than iOS is sent as "android", unlike Channel, which has a third
    // value.
    return pelumo::current_platform_kind() == pelumo::PlatformKind::IOS ? "ios" : "android";
}

std::string NetManager::PkgName() {
    Facts& facts = KeptFacts();
    // An empty string stands for "not computed yet". The default package id is used when there is
    // no device or the device reports an empty id.
    if (facts.pkgName.empty()) {
        const pelumo::Device* device = facts.device;
        facts.pkgName = device && !device->package_id().empty()
                            ? device->package_id()
                            : std::string(pelumo::AppConfig::kDefaultPackageId);
    }
    return facts.pkgName;
}

std::string NetManager::Version() {
    Facts& facts = KeptFacts();
    if (facts.version.empty()) {
        const std::string full = facts.device ? facts.device->version()
                                              : std::string(pelumo::AppConfig::kDefaultVersion);
        // Only the part after the last dot is kept: "1.4.27" has its last dot at index 3, so
        // substr(4) gives "27". A version without a dot is kept whole.
        const auto dot = full.rfind('.');
        facts.version = dot == std::string::npos ? full : full.substr(dot + 1);
    }
    return facts.version;
}

std::string NetManager::GetAndroidChannel() {
    Facts& facts = KeptFacts();
    // Asks for the Android channel whatever platform is running. An empty answer is not remembered
    // as found, so the next call looks it up again.
    if (facts.androidChannel.empty())
        facts.androidChannel = Tool::PathUtility::AndroidChannel(pelumo::PlatformKind::Android);
    return facts.androidChannel;
}

std::string NetManager::Channel() {
    switch (pelumo::current_platform_kind()) {
        case pelumo::PlatformKind::Android:
            return GetAndroidChannel();
        case pelumo::PlatformKind::IOS:
            return "ios";
        default:
            return "wyx";
    }
}

// Seven fields from five facts: the package name and the version each go out under two names, and
// the device id is sent as deviceImei, empty without a platform.
void NetManager::FillCommonData(Net::PostCommonData& data) {
    data.deviceTypes = DeviceType();
    data.appNames = PkgName();
    data.app_pkg_name = PkgName();
    data.versions = Version();
    data.client_version = Version();
    data.channels = Channel();
    const pelumo::Device* device = DeviceOf();
    data.deviceImei = device ? device->device_id() : std::string();
}

void NetManager::AppendCommon(Form& form) {
    Net::PostCommonData data;
    FillCommonData(data);
    // Going through the record's to_json keeps names and order in one place. Each value must be a
    // string, or get<std::string>() throws. Fields are appended without looking for duplicates, so
    // a key the caller has already added would be sent twice.
    nlohmann::ordered_json fields = data;
    for (const auto& [key, value] : fields.items())
        form.emplace_back(key, value.get<std::string>());
}

void NetManager::AppendCommon(nlohmann::ordered_json& json) {
    Net::PostCommonData data;
    FillCommonData(data);
    nlohmann::ordered_json fields = data;
    // Unlike the form overload, assigning by key overwrites a field of the same name already in
    // json.
    for (const auto& [key, value] : fields.items()) json[key] = value;
}

// --- identity

std::string NetManager::Plain(const char* key) {
    pelumo::StoredSettings* settings = Settings();
    return settings ? settings->get_string(key) : std::string();
}

void NetManager::SetPlain(const char* key, const std::string& value) {
    pelumo::StoredSettings* settings = Settings();
    if (!settings) {
        Log::error(std::string("no stored settings: \"") + key + "\" is not written");
        return;
    }
    if (value.empty()) {
        settings->remove(key);
        return;
    }
    settings->set_string(key, value);
    settings->save();
}

std::string NetManager::Secret(const std::string& key) {
    pelumo::StoredSettings* settings = Settings();
    pelumo::SecretStore* secrets = Secrets();
    if (!settings || !secrets)
        return {};
    // A plain copy is moved before the read, so a token still in the old place is found on the
    // first call. If either store is absent the result is empty and nothing is moved.
    if (settings->has(key))
        pelumo::move_setting_to_secrets(*settings, *secrets, key);
    return secrets->get_string(key);
}

void NetManager::SetSecret(const std::string& key, const std::string& value) {
    // The plain copy has to go before the new value is written: Secret moves any copy it finds
    // there, so one left behind could bring the old token back on the next read.
    pelumo::StoredSettings* settings = Settings();
    pelumo::SecretStore* secrets = Secrets();
    if (!settings || !secrets) {
        Log::error("no secret store: \"" + key + "\" is not written");
        return;
    }
    // A copy left in the plain settings by an older version goes, whatever is written.
    if (settings->remove(key))
        settings->save();
    if (value.empty()) {
        // A cleared credential is gone from the disk at once.
        if (secrets->remove(key))
            secrets->save();
        return;
    }
    // save runs only if set succeeded. A failure of either ends in the log; the caller is not
    // told.
    if (!secrets->set(key, value) || !secrets->save())
        Log::error("\"" + key + "\" could not be written to the secret store");
}

std::string NetManager::UserID() {
    return Plain(Data::StoredKeys::UserID);
}
void NetManager::UserID(const std::string& value) {
    SetPlain(Data::StoredKeys::UserID, value);
}
std::string NetManager::UserPhone() {
    return Plain(Data::StoredKeys::Phone);
}
void NetManager::UserPhone(const std::string& value) {
    SetPlain(Data::StoredKeys::Phone, value);
}
std::string NetManager::GateTokenKey() {
    // The key contains the package name, so a different package id looks under a different key and
    // does not find this token.
    return Data::StoredKeys::GatewayToken(PkgName());
}
std::string NetManager::GateToken() {
    return Secret(GateTokenKey());
}
void NetManager::GateToken(const std::string& value) {
    SetSecret(GateTokenKey(), value);
}
std::string NetManager::Token() {
    return Secret(Data::StoredKeys::LogicToken);
}
void NetManager::Token(const std::string& value) {
    SetSecret(Data::StoredKeys::LogicToken, value);
}

// --- logging and the dialog

std::vector<std::string> NetManager::KnownTokens() {
    // Read afresh on each call, so masking follows the tokens stored at that moment. A token that
    // has just arrived in a reply is not in this list yet; in the logged body it is masked by its
    // field name.
    return {GateToken(), Token()};
}

std::string NetManager::Masked(const std::string& text) {
    return Net::MaskTokens(text, KnownTokens());
}

void NetManager::LogForm(const Form& form) {
    std::string line = "cur Common Info:";
    // Only values are joined, so the field name must be checked here, before it is lost. With uid
    // 42 and any token the line starts "cur Common Info:42||***||".
    for (const auto& [key, value] : form)
        line += (Net::IsTokenField(key) ? std::string(Net::kMasked) : value) + "||";
    Log::info(Masked(line));
}

void NetManager::ShowDialog(const std::string& content, HotCallback<> onConfirm) {
    // A dialog set through SetDialog takes the place of the default one entirely; both get an
    // empty title.
    if (m_dialog)
        return m_dialog("", content, std::move(onConfirm));
    UI::UIHelper::ShowDialogOnlyConfirm("", content, std::move(onConfirm));
}

// First step of both decoders: on false they return nothing without touching the body.
bool NetManager::Arrived(const HttpResponse& reply) {
    if (!reply.ok()) {
        Log::error("网络异常，额外处理");
        return false;
    }
    Log::info("Net Res:" + Masked(reply.body));
    return true;
}

void NetManager::NetErrorRespone(const HttpResponse& reply, HotCallback<> onConfirm) {
    // One masked text serves both the log and the dialog, so what the user sees is masked the same
    // way.
    const std::string text = Masked("错误代码：" + std::to_string(reply.status) +
                                    "text:" + reply.body + "error:" + reply.error);
    Log::error(text);
    ShowDialog("网络异常或服务器异常" + text, std::move(onConfirm));
}

// --- requests

void NetManager::SendGateVcode(const std::string& phoneNum, HotCallback<bool> callback) {
    // The length is counted in bytes and must be exactly 11. Otherwise nothing is sent and the
    // callback is not run.
    if (phoneNum.size() != 11) {
        Log::error("wrong request phone num");
        return;
    }
    const std::string url = NetHelper::GetGateURLHead() + NetHelper::API_VERIFICATION;
    Form form{{"phone", phoneNum}};
    AppendCommon(form);
    LogForm(form);
    Log::info("SendGateVcode:" + url);
    Outcomes outcomes;
    outcomes.success = [this, callback](const HttpResponse& reply) {
        auto response = GetGateResponse<Net::GateResponse>(reply);
        // An undecodable reply and a result other than 1 both report false, without a dialog.
        report(callback, response && response->result == Net::GateResponse::GateRESPONSE_OK);
    };
    outcomes.failure = DialogThenFalse(callback);
    post_form(url, form, std::move(outcomes));
}

void NetManager::LoginWithGateCode(const std::string& phoneNum, const std::string& vcode,
                                   HotCallback<bool> callback) {
    const std::string url = NetHelper::GetURLHead() + NetHelper::API_GATELOGIN;
    Form form{{"phone", phoneNum}, {"verificationCode", vcode}};
    AppendCommon(form);
    LogForm(form);
    Log::info("向服务器请求登录" + url);
    Outcomes outcomes;
    outcomes.success = [this, callback](const HttpResponse& reply) {
        auto response = GetResponse<Net::Response>(reply);
        // HTTP success is not enough: the envelope's own status must be 200 as well.
        if (!response || response->status != 200)
            return report(callback, false);
        // An empty payload still counts as a successful sign-in, and the stored identity stays as
        // it was.
        if (!response->data.empty()) {
            Net::LoginResponeData data;
            try {
                // The payload is JSON text inside the envelope, hence a second parse. It is
                // decoded in full before anything is stored, so a bad payload leaves the old
                // identity untouched.
                data = nlohmann::json::parse(response->data).get<Net::LoginResponeData>();
            } catch (const std::exception& e) {
                Log::error(Masked(e.what()));
                return report(callback, false);
            }
            // Stored before true is reported, so the callback already sees the new identity. A
            // payload with token "a" and a gatersp of uid 42 and token "b" gives Token "a",
            // GateToken "b" and UserID "42". A token missing from the payload decodes as "" and
            // deletes the stored one.
            Token(data.token);
            GateToken(data.gatersp.token);
            UserID(std::to_string(data.gatersp.uid));
            UserPhone(data.gatersp.phone);
        }
        report(callback, true);
    };
    outcomes.failure = DialogThenFalse(callback);
    post_form(url, form, std::move(outcomes));
}

void NetManager::LoginWithToken(const std::string& token, HotCallback<bool> callback,
                                bool retryOnTransportError) {
    SendLoginWithToken(token, std::move(callback), retryOnTransportError);
}

void NetManager::SendLoginWithToken(const std::string& token, HotCallback<bool> callback,
                                    bool retry) {
    const std::string url = NetHelper::GetURLHead() + NetHelper::API_LOGIN;
    // A single name and value pair in braces becomes an object: token "abc" gives {"token":"abc"}.
    const std::string json = nlohmann::ordered_json{{"token", token}}.dump();
    Log::info(Masked("url:" + url + "  " + json));
    Outcomes outcomes;
    outcomes.success = [this, callback](const HttpResponse& reply) {
        auto response = GetResponse<Net::Response>(reply);
        if (!response || response->status != 200)
            return report(callback, false);
        if (!response->data.empty()) {
            try {
                auto data = nlohmann::json::parse(response->data).get<Net::UserData>();
                // Only the id and phone are updated; the token used for this sign-in is not stored
                // here, so that remains the caller's task.
                UserID(data.UserID);
                UserPhone(data.Phone);
            } catch (const std::exception& e) {
                Log::error(Masked(e.what()));
                return report(callback, false);
            }
        }
        report(callback, true);
    };
    outcomes.failure = [this, token, callback, retry](const HttpResponse& reply) {
        // The callback stays pending while the dialog is open. The resend passes true again, so
        // this repeats on each confirm until a request gets through. The token is captured by
        // value to last that long.
        if (retry) {
            NetErrorRespone(reply,
                            [this, token, callback] { SendLoginWithToken(token, callback, true); });
            return;
        }
        // Here false is reported before the dialog is shown, the reverse of DialogThenFalse.
        report(callback, false);
        NetErrorRespone(reply);
    };
    post_json(url, json, std::move(outcomes));
}

void NetManager::GetGateUserInfo(HotCallback<bool> callback) {
    SendUserInfo(std::move(callback));
}

void NetManager::SendUserInfo(HotCallback<bool> callback) {
    const std::string url = NetHelper::GetGateURLHead() + NetHelper::API_GET_USERINFO;
    // Read at each send, so a retry from the dialog uses the identity stored at that time.
    Form form{{"uid", UserID()}, {"token", GateToken()}};
    AppendCommon(form);
    LogForm(form);
    Outcomes outcomes;
    outcomes.success = [this, callback](const HttpResponse& reply) {
        auto response = GetGateResponse<Net::GateUserInfoResponse>(reply);
        // Only the result code matters; the decoded user info is not kept.
        report(callback, response && response->result == Net::GateResponse::GateRESPONSE_OK);
    };
    // The start-up check: the stored tokens stay, and the dialog's button asks again.
    outcomes.failure = [this, callback](const HttpResponse& reply) {
        NetErrorRespone(reply, [this, callback] { SendUserInfo(callback); });
    };
    post_form(url, form, std::move(outcomes));
}

void NetManager::GetUserRecords(int classType, HotCallback<bool> callback) {
    const std::string url = NetHelper::GetURLHead() + NetHelper::API_GetUserRecord;
    // "userid" carries the phone number, while the account's id goes under "uid".
    Form form{{"userid", UserPhone()},
              {"uid", UserID()},
              {"token", GateToken()},
              {"typeId", std::to_string(classType)}};
    AppendCommon(form);
    LogForm(form);
    // This JSON object exists only for the log line; the form itself is what gets sent.
    nlohmann::ordered_json logged;
    for (const auto& [key, value] : form) logged[key] = value;
    Log::info(Masked("url" + url + "  " + logged.dump()));
    Outcomes outcomes;
    outcomes.success = [this, callback](const HttpResponse& reply) {
        auto response = GetResponse<Net::Response>(reply);
        if (!response || response->status != 200)
            return report(callback, false);
        // The payload is handed over as unparsed text, possibly empty, and before true is
        // reported, so the callback runs after the update. A failed status leaves the records
        // alone.
        DataManager::instance()->UpdateUserRecordsByNet(response->data);
        report(callback, true);
    };
    outcomes.failure = DialogThenFalse(callback);
    post_form(url, form, std::move(outcomes));
}

void NetManager::UpdateClassRecord(Data::ClassRecord_Net updateinfo, HotCallback<bool> callback) {
    const std::string url = NetHelper::GetURLHead() + NetHelper::API_UpdateClassRecord;
    // updateinfo is a by-value copy, so the caller's record keeps its own UserID.
    updateinfo.UserID = UserPhone();
    const std::string json = Data::ordered_json(updateinfo).dump();
    Log::info(Masked("url:" + url + "  " + json));
    Outcomes outcomes;
    outcomes.success = [this, callback](const HttpResponse& reply) {
        auto response = GetResponse<Net::Response>(reply);
        report(callback, response && response->status == 200);
    };
    outcomes.failure = DialogThenFalse(callback);
    // The token is read when the request is built and travels only in the header, not in the
    // logged body.
    post_json(url, json, std::move(outcomes),
              pelumo::HttpRequestOptions().header("Authorization", "Bearer " + Token()));
}

}  // namespace Hotfix::Manager
