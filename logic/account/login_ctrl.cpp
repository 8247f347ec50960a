/*
 * Decides at start whether the user goes straight to the reading hall or has to sign in. The
 * gateway token is checked first, then the logic-server token, and the caller's callback travels
 * along the chain until EnterHall or a refusal answers it. Both tokens live in the net manager,
 * not here. Code sign-in joins the same path at EnterHall, and one-click messages from the host
 * arrive separately through the event manager.
 */
#include "logic/account/login_ctrl.h"

#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/runtime/services.h"
#include "logic/account/fast_login_panel.h"
#include "logic/core/controller_manager.h"
#include "logic/core/event_manager.h"
#include "logic/core/time_manager.h"
#include "logic/hall/logo_panel.h"
#include "logic/hall/read_hall_controller.h"
#include "logic/net/net_helper.h"
#include "logic/net/net_manager.h"
#include "logic/ui/transition_panel.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::Manager {

namespace {

constexpr const char* kOnekeyLoginPath = "api/v1/onekeylogin";

// A panel that exists but has not finished loading counts as absent, so callers can close the
// curtain without further tests.
UI::TransitionPanel* LoadedTransition() {
    auto* panel = UIPanelManager::instance()->GetPanel<UI::TransitionPanel>();
    return panel && panel->isLoaded() ? panel : nullptr;
}

}  // namespace

void LoginCtrl::Init() {
    BaseController::Init();
    _ajc = std::make_unique<HostBridge>();
    // The controller lives for the whole run, so the handler is never removed.
    EventManager::AddListener<AndroidMsg>(AndroidMsg::kEventId,
                                          Callback<AndroidMsg>(this, &LoginCtrl::OnGetAndroidMsg));
}

void LoginCtrl::OnGetAndroidMsg(AndroidMsg msg) {
    pelumo::Log::info("get Android Msg in LoginCtrl:" + std::to_string(msg.MsgTypeID));
    if (msg.MsgTypeID == AndroidMsg::OneKeyLogin)
        OnekeyLogin(msg.StrValue);
    else
        pelumo::Log::info("安卓侧返回的消息：" + std::to_string(msg.MsgTypeID));
}

void LoginCtrl::TryToCallWx() {
    if (!_ajc)
        return;
    pelumo::Log::info("唤起微信");
    _ajc->Call("launchOtherApp", {"com.tencent.mm"});
}

void LoginCtrl::ShowFastLogin() {
    UI::UIHelper::ShowPanel<UI::FastLoginPanel>();
}

// The callback gets false as soon as the dialog has been requested, not when the user confirms.
// The token therefore stays stored until the confirm button runs `clear`.
void LoginCtrl::Expired(std::function<void()> clear, const HotCallback<bool>& callback) {
    UI::UIHelper::ShowDialogOnlyConfirm("", kExpired, [this, clear = std::move(clear)] {
        clear();
        pelumo::Log::info("打开快速登录界面");
        ShowFastLogin();
    });
    if (callback)
        callback(false);
}

// With no gateway token there is nothing to ask the server, so the sign-in panel opens directly,
// without the expiry dialog.
void LoginCtrl::CheckGateTokeActive(HotCallback<bool> callback) {
    NetManager* net = NetManager::instance();
    if (net->GateToken().empty()) {
        ShowFastLogin();
        if (callback)
            callback(false);
        return;
    }
    // The callback is passed on rather than answered here, because a good gateway token is only
    // half of the check.
    net->GetGateUserInfo([this, callback](bool ok) {
        if (ok) {
            TryToLogin(callback);
            return;
        }
        Expired([] { NetManager::instance()->GateToken(""); }, callback);
    });
}

void LoginCtrl::TryToLogin(HotCallback<bool> callback) {
    // A user can hold a valid gateway token and still lack this one; that also leads to the
    // sign-in panel.
    NetManager* net = NetManager::instance();
    const std::string token = net->Token();
    if (token.empty()) {
        ShowFastLogin();
        if (callback)
            callback(false);
        return;
    }
    // A transport failure of the start-up check keeps the token: the transport dialog's button
    // sends the sign-in again, and only a refusal by the server reaches this callback.
    net->LoginWithToken(
        token,
        [this, callback](bool ok) {
            if (ok) {
                EnterHall(callback);
                return;
            }
            Expired([] { NetManager::instance()->Token(""); }, callback);
        },
        true);
}

void LoginCtrl::LoginWithCode(const std::string& phone, const std::string& code,
                              HotCallback<bool> callback) {
    NetManager::instance()->LoginWithGateCode(phone, code, [this, callback](bool ok) {
        // The caller hears the result first, so the sign-in panel can close itself before the
        // curtain starts to move. The logo panel goes only once the curtain covers the screen.
        if (callback)
            callback(ok);
        if (ok)
            EnterHall([](bool) { UIPanelManager::instance()->DestroyPanel<UI::LogoPanel>(); });
    });
}

bool LoginCtrl::CheckTransLoaded() const {
    return LoadedTransition() != nullptr;
}

void LoginCtrl::EnterHall(HotCallback<bool> callback) {
    // Runs when the curtain is fully closed. The callback comes before the hall starts, so the
    // caller can drop its own panels while nothing of the change is visible.
    auto covered = [this, callback] {
        pelumo::Log::info(kCovered);
        if (callback)
            callback(true);
        if (startHall)
            startHall();
        else
            ControllerManager::instance()->GetController<ReadHallController>()->Start();
    };
    if (UI::TransitionPanel* curtain = LoadedTransition()) {
        // The handler is set before the closing starts, so it is in place even if the curtain
        // finishes at once.
        curtain->OnTransCloseEnd = covered;
        curtain->CloseAction();
        return;
    }
    // Not loaded (no flow of the app gets here): wait for it a little, then give up, logged.
    TimeManager::instance()->AddHoldAction([this] { return CheckTransLoaded(); }, kTransWaitSeconds,
                                           [] { pelumo::Log::error("加载切换场景失败！！！"); });
}

void LoginCtrl::OnekeyLogin(const std::string& content) {
    pelumo::Log::info("向服务器请求一键登录");
    pelumo::HttpClient* http = pelumo::Services::get().http;
    if (!http) {
        pelumo::Log::error("LoginCtrl: no HTTP client is running; the one-click text is not sent");
        return;
    }
    // The path has no leading slash and is simply appended, so the head must end with one. The
    // reply body goes through Masked before it is logged; outcomes other than success or an HTTP
    // error log nothing.
    http->post_json(Net::NetHelper::GetTestHead() + kOnekeyLoginPath, content,
                    [](const pelumo::HttpResponse& reply) {
                        if (reply.outcome == pelumo::HttpOutcome::Success)
                            pelumo::Log::info(NetManager::instance()->Masked(reply.body));
                        else if (reply.outcome == pelumo::HttpOutcome::HttpError)
                            pelumo::Log::info(std::to_string(reply.status));
                    });
}

}  // namespace Hotfix::Manager
