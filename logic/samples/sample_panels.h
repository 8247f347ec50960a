// The sample panels: a small round trip through the two sample scenes, outside the app's own
// flows (opened from the diagnostics panel). `LoginPanel` ("SampleLogin") is the sample scene's
// first panel: a user name and an enter button, which opens `MainPanel` ("SampleMain") greeting
// that name; its start button loads "GameScene", whose first panel `GamePanel` ("SampleGame")
// loads "SampleScene" again with its exit button.
#pragma once

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class LoginPanel : public UIPanel {
public:
    explicit LoginPanel(std::string url) : UIPanel(std::move(url)) {}
    void GetChild() override;
    void Init() override;
    // An empty name (spaces only) asks for one; otherwise this panel goes and the main panel
    // opens with the name.
    void OnLoginClick();

    static constexpr const char* kUrl = "SampleLogin";
    static constexpr const char* kNoName = "请输入用户名";

private:
    pelumo::Ref<pelumo::TextInput> m_userName;
    pelumo::Ref<pelumo::Text> m_tip;
    pelumo::Ref<pelumo::Button> m_loginBtn;
};

class MainPanel : public UIPanel {
public:
    explicit MainPanel(std::string url) : UIPanel(std::move(url)) {}
    void GetChild() override;
    void Init() override;
    void SetUserName(const std::string& name);
    void OnStartClick();

    static constexpr const char* kUrl = "SampleMain";

private:
    pelumo::Ref<pelumo::Text> m_welcome;
    pelumo::Ref<pelumo::Button> m_startBtn;
};

class GamePanel : public UIPanel {
public:
    explicit GamePanel(std::string url) : UIPanel(std::move(url)) {}
    void GetChild() override;
    void Init() override;
    void OnExitClick();

    static constexpr const char* kUrl = "SampleGame";

private:
    pelumo::Ref<pelumo::Button> m_exitBtn;
};

}  // namespace Hotfix::UI
