// `NetHelper`: where the app's two servers are and the paths of their requests. The base
// addresses come from the run's configuration (the gateway's and the logic server's, and the
// development server's) of the open platform, or the built-in defaults when none is open; each ends
// with "/", and a request's address is the base followed directly by its path.
#pragma once

#include <string>
#include <vector>

namespace Hotfix::Net {

class NetHelper {
public:
    // Logic servers: 0 development, 1 test, 2 production (the entry `Mode` picks).
    static std::vector<std::string> UrlHeads();
    // Gateways: 0 the maker's API host (not configured, never used), 1 the account gateway.
    static std::vector<std::string> GateUrlHeads();
    static inline int Mode = 2;

    static std::string GetURLHead();
    static std::string GetGateURLHead();
    static std::string GetTestHead();

    static constexpr const char* API_VERIFICATION = "user/anon/getVerificationCode";
    static constexpr const char* API_GET_USERINFO = "user/getUserInfo";
    static constexpr const char* API_GATELOGIN = "api/v1/gatelogin";
    static constexpr const char* API_LOGIN = "api/v1/login";
    static constexpr const char* API_GetUserRecord = "api/v1/getuserrecord";
    static constexpr const char* API_UpdateClassRecord = "api/v1/updateclassrecord";
    // Declared paths that no flow sends.
    static constexpr const char* API_LOGINWITHPHONE = "api/v1/loginwithphone";
    static constexpr const char* API_SENDVCODE = "api/v1/SendVC";
    static constexpr const char* API_LOGIN_OR_REGISTER = "user/vcode/loginOrRegister";
    static constexpr const char* API_UPDATE_USER_INFO = "user/updateUserInfo";
    static constexpr const char* API_POPUP_WINDOWS = "common/popup/getPopupWindow";
    static constexpr const char* API_GET_GATECLASSLIST = "clazz/getClassList";
};

}  // namespace Hotfix::Net
