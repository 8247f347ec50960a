// `NetManager`: the client of the app's HTTP API. It sends every request to the account gateway
// and the logic server (every call sends at once; several may be in flight), adds the seven common
// device fields, decodes both reply envelopes, keeps the signed-in identity (user id and phone in
// the stored settings, the two tokens in the platform's secret store) and shows the one transport
// dialog. No log line it writes carries a token value.
//
// Transport failures (an HTTP error or no reply) show the transport dialog and then report false,
// except for the start-up check: `GetGateUserInfo`, and `LoginWithToken` when asked to, report
// nothing and let the dialog's button send the same request again, so a dropped network never
// makes the caller clear a stored token.
//
//   NetManager::instance()->SendGateVcode("13800000000", [](bool sent) { ... });
#pragma once

#include <string>
#include <vector>

#include "engine/net/http_types.h"
#include "logic/core/hot_callback.h"
#include "logic/core/manager_base.h"
#include "logic/data/class_records.h"
#include "logic/net/net_records.h"

namespace pelumo {
class Device;
class SecretStore;
class StoredSettings;
}  // namespace pelumo

namespace Hotfix::Manager {

class NetManager : public ManagerBase<NetManager> {
public:
    using Form = pelumo::HttpForm;
    using DialogFn = HotCallback<const std::string&, const std::string&, HotCallback<>>;

    NetManager() = default;
    void Init() override;

    // Requests (see the class comment for transport failures).
    void SendGateVcode(const std::string& phoneNum, HotCallback<bool> callback);
    void LoginWithGateCode(const std::string& phoneNum, const std::string& vcode,
                           HotCallback<bool> callback);
    // `retryOnTransportError`: the start-up check's form (no false after a transport failure; the
    // dialog's button sends again).
    void LoginWithToken(const std::string& token, HotCallback<bool> callback,
                        bool retryOnTransportError = false);
    void GetGateUserInfo(HotCallback<bool> callback);
    void GetUserRecords(int classType, HotCallback<bool> callback);
    // Sends `updateinfo` with `UserID` set to the phone number, and the logic-server token as
    // "Authorization: Bearer …".
    void UpdateClassRecord(Data::ClassRecord_Net updateinfo, HotCallback<bool> callback);

    // Device and app facts, computed on first use and kept (for the platform they came from).
    std::string DeviceType();
    std::string PkgName();
    std::string Version();
    std::string Channel();
    std::string GetAndroidChannel();
    void AppendCommon(Form& form);
    void AppendCommon(nlohmann::ordered_json& json);
    void FillCommonData(Net::PostCommonData& data);

    // The signed-in identity: "" when absent; setting "" deletes, anything else is stored and
    // written to disk at once.
    std::string UserID();
    void UserID(const std::string& value);
    std::string UserPhone();
    void UserPhone(const std::string& value);
    std::string GateToken();
    void GateToken(const std::string& value);
    std::string Token();
    void Token(const std::string& value);
    // The gateway token's key: PkgName() + "_token".
    std::string GateTokenKey();

    // The payload record of a successful reply, or nothing (logged).
    template <class T>
    std::optional<T> GetResponse(const pelumo::HttpResponse& reply);
    template <class T>
    std::optional<T> GetGateResponse(const pelumo::HttpResponse& reply);
    // Logs the transport failure and shows the dialog; `onConfirm` runs when it is closed.
    void NetErrorRespone(const pelumo::HttpResponse& reply, HotCallback<> onConfirm = {});

    // Replaces the one-button dialog the transport failure shows (title, content, confirm);
    // empty: UIHelper::ShowDialogOnlyConfirm.
    void SetDialog(DialogFn dialog) { m_dialog = std::move(dialog); }
    // `text` with every token value masked.
    std::string Masked(const std::string& text);

private:
    struct Facts {
        const pelumo::Device* device = nullptr;
        std::string deviceId;  // tells a new platform from one made at the same address
        std::string pkgName;
        std::string version;
        std::string androidChannel;
    };

    static pelumo::StoredSettings* Settings();
    static pelumo::SecretStore* Secrets();
    static pelumo::Device* DeviceOf();
    Facts& KeptFacts();
    std::string Plain(const char* key);
    void SetPlain(const char* key, const std::string& value);
    std::string Secret(const std::string& key);
    void SetSecret(const std::string& key, const std::string& value);
    std::vector<std::string> KnownTokens();
    void LogForm(const Form& form);
    // The failure handler that shows the transport dialog and then reports false.
    HotCallback<const pelumo::HttpResponse&> DialogThenFalse(HotCallback<bool> callback);
    // Logs a reply that is not a success; false for it.
    bool Arrived(const pelumo::HttpResponse& reply);
    void ShowDialog(const std::string& content, HotCallback<> onConfirm);
    void SendUserInfo(HotCallback<bool> callback);
    void SendLoginWithToken(const std::string& token, HotCallback<bool> callback, bool retry);

    Facts m_facts;
    DialogFn m_dialog;
};

}  // namespace Hotfix::Manager

#include "logic/net/net_manager_replies.h"
