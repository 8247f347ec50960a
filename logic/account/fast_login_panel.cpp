/*
 * Runs the phone and code sign-in screen as two dialogs of which one is meant to show at a time.
 * Sending the number leads, on success, to the code dialog and its countdown; the end of the
 * countdown or a refused code leads back to the number. Network replies, timer steps and widget
 * events can arrive after the panel is gone, so their handlers hold a weak self reference and do
 * nothing once it is empty. The widget references must be filled before Init wires them, because
 * empty ones are skipped.
 */
#include "logic/account/fast_login_panel.h"

#include <algorithm>
#include <regex>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/account/login_ctrl.h"
#include "logic/core/controller_manager.h"
#include "logic/core/time_manager.h"
#include "logic/media/trigger_view.h"
#include "logic/net/net_manager.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/web/web_view_controller.h"

namespace Hotfix::UI {

namespace {

using Manager::TimeManager;

// The step and the total go to the timer, both in seconds. The counter starts at 60, but each step
// caps it at 50.
constexpr double kCountdownStep = 1;
constexpr double kCountdownTotal = 60;
constexpr int kCountdownStart = 60;
constexpr int kCountdownShownMax = 50;

// A null root, a missing path or a missing component all give an empty reference, so a template
// without some widget does not crash here; users of the result must test it.
template <class T>
pelumo::Ref<T> FindIn(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return pelumo::Ref<T>(o ? o->get_component<T>() : nullptr);
}

void SetObjectActive(const pelumo::Ref<pelumo::SceneObject>& o, bool on) {
    if (pelumo::SceneObject* go = o.get())
        go->set_active(on);
}

// The 3 is the length of `{0}`, so 50 gives "50s后重新获取验证码". The format must keep that placeholder,
// since replace throws when find comes back with npos.
std::string CountdownLine(int seconds) {
    std::string line = FastLoginPanel::kCountdownFormat;
    line.replace(line.find("{0}"), 3, std::to_string(seconds));
    return line;
}

// The platform's own quit comes first. Without a platform the frame loop is asked to stop, taken
// from the services or else the current one; with neither, nothing happens.
void QuitApp() {
    pelumo::Services& services = pelumo::Services::get();
    if (services.platform) {
        services.platform->device().quit();
        return;
    }
    if (pelumo::FrameLoop* loop = services.loop ? services.loop : pelumo::FrameLoop::current())
        loop->request_quit();
}

// A page of the product website in the in-app web view.
void LoadWebsitePage(const char* page) {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    const std::string base = platform ? platform->config().website_url : std::string();
    Manager::ControllerManager::instance()->GetController<Manager::WebViewController>()->LoadPage(
        Web::JoinPageUrl(base, page));
}

}  // namespace

FastLoginPanel::FastLoginPanel(std::string url) : UIPanel(std::move(url)) {}

// Stops a countdown that is still running. The time manager may already be gone, hence the null
// test, and an id of -1 means no countdown was started.
FastLoginPanel::~FastLoginPanel() {
    if (TimeManager* time = TimeManager::existing(); time && cacheActionID >= 0)
        time->RemoveDelayAction(cacheActionID);
}

// regex_match must cover the whole text, so spaces or a country prefix fail, as do ten digits or a
// number starting 12. The pattern is static because building a regex is costly.
bool FastLoginPanel::IsPhoneNumber(const std::string& phone) {
    static const std::regex pattern("^1[3456789]\\d{9}$");
    return std::regex_match(phone, pattern);
}

void FastLoginPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    m_close = FindIn<pelumo::Button>(root, "Close");
    m_inputPhoneDialog =
        pelumo::Ref<pelumo::SceneObject>(root ? root->find("InputPhoneDialog") : nullptr);
    pelumo::SceneObject* phone = m_inputPhoneDialog.get();
    m_phoneInput = FindIn<pelumo::TextInput>(phone, "PhoneInput/IFPhone");
    m_buttonNext = FindIn<pelumo::Button>(phone, "ButtonNext");
    m_agree = FindIn<pelumo::Toggle>(phone, "agree/Toggle");
    m_tips[0] = FindIn<pelumo::Button>(phone, "agree/Tip01");
    m_tips[1] = FindIn<pelumo::Button>(phone, "agree/Tip02");
    m_tips[2] = FindIn<pelumo::Button>(phone, "agree/Tip03");
    m_vcodeDialog = pelumo::Ref<pelumo::SceneObject>(root ? root->find("VCodeDialog") : nullptr);
    pelumo::SceneObject* code = m_vcodeDialog.get();
    m_codeInput = FindIn<pelumo::TextInput>(code, "VCInputGroup/inputVC");
    m_login = FindIn<pelumo::Button>(code, "Login");
    m_countdownText = FindIn<pelumo::Text>(code, "CountdownText");
}

void FastLoginPanel::Init() {
    UIPanel::Init();
    auto self = SelfRef(this);
    // Binds a button to a member function through the weak reference. The handler may destroy the
    // panel, so nothing here touches `p` after the call.
    auto wire = [self](const pelumo::Ref<pelumo::Button>& button, void (FastLoginPanel::*click)()) {
        if (pelumo::Button* b = button.get()) {
            b->on_click.add_listener([self, click] {
                if (FastLoginPanel* p = self.get())
                    (p->*click)();
            });
        }
    };
    wire(m_close, &FastLoginPanel::ClickClose);
    wire(m_buttonNext, &FastLoginPanel::SendPhoneBtn);
    // The button starts disabled, and UserAgree is what enables it, when the toggle reports a
    // change.
    if (pelumo::Button* next = m_buttonNext.get())
        next->set_interactable(false);
    wire(m_login, &FastLoginPanel::OnLogin);
    if (pelumo::Toggle* agree = m_agree.get()) {
        agree->on_value_changed.add_listener([self](bool on) {
            if (FastLoginPanel* p = self.get())
                p->UserAgree(on);
        });
    }
    wire(m_tips[0], &FastLoginPanel::ClickTip01);
    wire(m_tips[1], &FastLoginPanel::ClickTip02);
    wire(m_tips[2], &FastLoginPanel::ClickTip03);
    SetObjectActive(m_vcodeDialog, false);
}

void FastLoginPanel::UserAgree(bool isOn) {
    pelumo::Log::info(std::string("用户点击了：") + (isOn ? "True" : "False"));
    if (pelumo::Button* next = m_buttonNext.get())
        next->set_interactable(isOn);
}

// Wraps a reply handler so that it gets the live panel as an argument instead of capturing `this`;
// a reply that comes after the panel was destroyed is dropped.
HotCallback<bool> FastLoginPanel::Guarded(std::function<void(FastLoginPanel*, bool)> step) {
    auto self = SelfRef(this);
    return [self, step = std::move(step)](bool ok) {
        if (FastLoginPanel* p = self.get())
            step(p, ok);
    };
}

void FastLoginPanel::SendPhoneBtn() {
    if (clickLock)
        return;
    const std::string phone = m_phoneInput ? m_phoneInput->text() : std::string();
    if (!IsPhoneNumber(phone)) {
        pelumo::Log::info("请输入手机号码");
        return;
    }
    // The lock is taken only after the number passed, so a mistyped number can be corrected and
    // sent at once. It has to be set before the request: were the reply to run inside the call,
    // setting it afterwards would leave it on for good.
    clickLock = true;
    Manager::NetManager::instance()->SendGateVcode(
        phone, Guarded([](FastLoginPanel* p, bool ok) {
            if (ok) {
                SetObjectActive(p->m_inputPhoneDialog, false);
                p->SetVcodeActive();
            } else {
                UIHelper::ShowDialogOnlyConfirm("", kSendFailed, nullptr);
            }
            // Released on success and on failure alike, or a second code could not be requested
            // from this panel.
            p->clickLock = false;
        }));
}

void FastLoginPanel::SetVcodeActive() {
    SetObjectActive(m_vcodeDialog, true);
    SecondLeft = kCountdownStart;
    // An earlier countdown is removed first, since two running at once would both lower
    // SecondLeft.
    if (cacheActionID >= 0)
        TimeManager::instance()->RemoveDelayAction(cacheActionID);
    auto self = SelfRef(this);
    cacheActionID = TimeManager::instance()->AddLoopStepAction(
        kCountdownStep, kCountdownTotal,
        [self] {
            FastLoginPanel* p = self.get();
            if (!p)
                return;
            // The first step turns 60 into 59 and the clamp makes it 50; the second shows 49, and
            // the fifty-first reaches 0, where the lower bound holds it until the time is up.
            p->SecondLeft = std::clamp(p->SecondLeft - 1, 0, kCountdownShownMax);
            if (pelumo::Text* t = p->m_countdownText.get())
                t->set_text(CountdownLine(p->SecondLeft));
        },
        [self] {
            FastLoginPanel* p = self.get();
            if (!p)
                return;
            p->ShowNumberStep();
            p->cacheActionID = -1;
        });
}

void FastLoginPanel::ShowNumberStep() {
    SetObjectActive(m_vcodeDialog, false);
    SetObjectActive(m_inputPhoneDialog, true);
}

// The number is read again from the first dialog's input, which is hidden by now but still holds
// its text.
void FastLoginPanel::OnLogin() {
    const std::string code = m_codeInput ? m_codeInput->text() : std::string();
    const std::string phone = m_phoneInput ? m_phoneInput->text() : std::string();
    auto* login = Manager::ControllerManager::instance()->GetController<Manager::LoginCtrl>();
    login->LoginWithCode(
        phone, code, Guarded([](FastLoginPanel* p, bool ok) {
            // The countdown stops before either outcome, so its end action cannot switch dialogs
            // after the reply has been handled.
            if (p->cacheActionID >= 0)
                TimeManager::instance()->RemoveDelayAction(p->cacheActionID);
            if (ok) {
                // The panel may be gone after this call, so the handler returns without using `p`
                // again.
                Manager::UIPanelManager::instance()->DestroyPanel<FastLoginPanel>();
                return;
            }
            pelumo::Log::info("登录失败");
            UIHelper::ShowDialogOnlyConfirm("", kLoginFailed, nullptr);
            p->ShowNumberStep();
        }));
}

// QuitApp is a free function, so it can run after the panel has been destroyed.
void FastLoginPanel::ClickClose() {
    pelumo::Log::info("退出快速登录");
    Manager::UIPanelManager::instance()->DestroyPanel<FastLoginPanel>();
    QuitApp();
}

void FastLoginPanel::ClickTip01() {
    LoadWebsitePage(Web::kUserAgreementPage);
}

void FastLoginPanel::ClickTip02() {
    LoadWebsitePage(Web::kPrivacyPage);
}

void FastLoginPanel::ClickTip03() {
    LoadWebsitePage(Web::kChildrensPrivacyPage);
}

}  // namespace Hotfix::UI
