// `LoginCtrl`: the sign-in flow. At start (and from the logo panel) it checks the stored sign-in:
// no gateway or logic-server token shows the sign-in panel; a gateway token the gateway refuses,
// or a logic-server token the logic server refuses, shows "登录过期，请重新登录" and, once that is
// confirmed, clears only the token that failed and shows the sign-in panel. A valid sign-in, or
// a code sign-in, closes the transition curtain over the screen and enters the reading hall.
// A network failure of the check keeps every token: the transport dialog's button checks again.
//
//   ControllerManager::instance()->GetController<LoginCtrl>()->CheckGateTokeActive(done);
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "logic/account/android_msg.h"
#include "logic/account/host_bridge.h"
#include "logic/core/controller.h"
#include "logic/core/hot_callback.h"

namespace Hotfix::Manager {

class LoginCtrl : public BaseController {
public:
    static constexpr const char* kExpired = "登录过期，请重新登录";
    static constexpr const char* kCovered = "遮挡完成，准备干活";
    static constexpr double kTransWaitSeconds = 3;

    void Init() override;

    // The start-up check; callback(true) once the hall is being entered, callback(false) when the
    // user has to sign in.
    void CheckGateTokeActive(HotCallback<bool> callback);
    // The second half of the check: the logic-server token.
    void TryToLogin(HotCallback<bool> callback);
    // Code sign-in; on success enters the hall and lets go of the logo panel.
    void LoginWithCode(const std::string& phone, const std::string& code,
                       HotCallback<bool> callback);
    // Closes the transition curtain over the screen, then callback(true) and the reading hall.
    void EnterHall(HotCallback<bool> callback);
    bool CheckTransLoaded() const;
    // A message from the host application (event 10): 102 sends its text to OnekeyLogin.
    void OnGetAndroidMsg(AndroidMsg msg);
    // Sends the host's one-click sign-in text to the development endpoint; only logs the reply.
    void OnekeyLogin(const std::string& content);
    // Asks the host to launch the WeChat app.
    void TryToCallWx();

    // The host's bridge object, made at Init.
    HostBridge* ajc() const { return _ajc.get(); }

    // What starts the reading hall behind the closed curtain; the hall controller's Start when
    // empty.
    std::function<void()> startHall;

private:
    void ShowFastLogin();

    std::unique_ptr<HostBridge> _ajc;
    // The expired dialog; `clear` runs on confirm, before the sign-in panel shows.
    void Expired(std::function<void()> clear, const HotCallback<bool>& callback);
};

}  // namespace Hotfix::Manager
