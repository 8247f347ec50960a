// `FastLoginPanel` ("FastLogin", default layer): the two-step sign-in screen. Step one takes the
// mobile number; "ButtonNext" works only while the agreement box is ticked, and a number that is
// not 11 digits starting 13..19 sends nothing. Once the code is sent, step two takes the code and
// counts down "{0}s后重新获取验证码" from 50 for 60 seconds, then returns to step one. A refused
// code shows "登录失败,验证码错误或服务器异常" and step one again.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "engine/ui/toggle.h"
#include "logic/core/hot_callback.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class FastLoginPanel : public UIPanel {
public:
    explicit FastLoginPanel(std::string url);
    ~FastLoginPanel() override;

    void Init() override;
    void GetChild() override;

    void ClickClose();
    void UserAgree(bool isOn);
    void SendPhoneBtn();
    void ClickTip01();
    void ClickTip02();
    void ClickTip03();
    void SetVcodeActive();
    void OnLogin();

    // Whether `phone` is a mobile number the code can be sent to.
    static bool IsPhoneNumber(const std::string& phone);

    bool clickLock = false;
    int SecondLeft = 50;
    int cacheActionID = -1;

    static constexpr const char* kCountdownFormat = "{0}s后重新获取验证码";
    static constexpr const char* kSendFailed = "发送验证码失败，可能临时服务器异常";
    static constexpr const char* kLoginFailed = "登录失败,验证码错误或服务器异常";

    pelumo::SceneObject* InputPhoneDialog() const { return m_inputPhoneDialog.get(); }
    pelumo::SceneObject* VCodeDialog() const { return m_vcodeDialog.get(); }
    pelumo::Button* ButtonNext() const { return m_buttonNext.get(); }
    pelumo::Text* CountdownText() const { return m_countdownText.get(); }

private:
    void ShowNumberStep();
    // Runs `step` only while this panel is still there.
    HotCallback<bool> Guarded(std::function<void(FastLoginPanel*, bool)> step);

    pelumo::Ref<pelumo::Button> m_close;
    pelumo::Ref<pelumo::SceneObject> m_inputPhoneDialog;
    pelumo::Ref<pelumo::TextInput> m_phoneInput;
    pelumo::Ref<pelumo::Button> m_buttonNext;
    pelumo::Ref<pelumo::Toggle> m_agree;
    pelumo::Ref<pelumo::Button> m_tips[3];
    pelumo::Ref<pelumo::SceneObject> m_vcodeDialog;
    pelumo::Ref<pelumo::TextInput> m_codeInput;
    pelumo::Ref<pelumo::Button> m_login;
    pelumo::Ref<pelumo::Text> m_countdownText;
};

}  // namespace Hotfix::UI
