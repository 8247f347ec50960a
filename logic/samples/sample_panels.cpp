/*
 * Joins three panels into a loop: signing in replaces the login panel with the main panel, whose
 * button loads the game scene, and the game panel's button loads the sample scene again. In each
 * panel GetChild looks up the widgets and Init hooks the button it found to the click handler, so
 * GetChild has to run before Init. Code that uses a widget first tests that it was found.
 */
#include "logic/samples/sample_panels.h"

#include "engine/core/log.h"
#include "logic/core/global_define.h"
#include "logic/startup/scene_load_manager.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::UI {

namespace {

template <class T>
pelumo::Ref<T> FindRef(const UIView& view, std::string_view path) {
    return pelumo::Ref<T>(view.Find<T>(path));
}

// Strips spaces and tabs at both ends and keeps those inside: "  a b " has first = 2 and last = 4,
// so substr(2, 3) gives "a b". A text of blanks alone gives an empty string.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace

void LoginPanel::GetChild() {
    UIPanel::GetChild();
    m_userName = FindRef<pelumo::TextInput>(*this, "UserName");
    m_tip = FindRef<pelumo::Text>(*this, "Tip");
    m_loginBtn = FindRef<pelumo::Button>(*this, "LoginBtn");
}

void LoginPanel::Init() {
    UIPanel::Init();
    // The listener holds this reference instead of a bare `this` and asks it for the panel at each
    // click; when get() gives null, the click does nothing.
    auto self = SelfRef(this);
    if (pelumo::Button* b = m_loginBtn.get()) {
        b->on_click.add_listener([self] {
            if (LoginPanel* p = self.get())
                p->OnLoginClick();
        });
    }
}

void LoginPanel::OnLoginClick() {
    const std::string name = m_userName ? Trimmed(m_userName->text()) : std::string();
    if (name.empty()) {
        if (m_tip)
            m_tip->set_text(kNoName);
        return;
    }
    pelumo::Log::info("sample sign-in: " + name);
    // This panel is given up here, so nothing below may touch its members. The name is a local
    // string by now, and the callback captures its own copy.
    Manager::UIPanelManager::instance()->DestroyPanel<LoginPanel>();
    UIHelper::ShowPanel<MainPanel>([name](MainPanel* main) {
        if (main)
            main->SetUserName(name);
    });
}

void MainPanel::GetChild() {
    UIPanel::GetChild();
    m_welcome = FindRef<pelumo::Text>(*this, "Welcome");
    m_startBtn = FindRef<pelumo::Button>(*this, "StartBtn");
}

void MainPanel::Init() {
    UIPanel::Init();
    auto self = SelfRef(this);
    if (pelumo::Button* b = m_startBtn.get()) {
        b->on_click.add_listener([self] {
            if (MainPanel* p = self.get())
                p->OnStartClick();
        });
    }
}

void MainPanel::SetUserName(const std::string& name) {
    if (m_welcome)
        m_welcome->set_text("你好，" + name);
}

void MainPanel::OnStartClick() {
    Manager::SceneLoadManager::instance()->LoadScene(GlobalDefine::GAME_SCENE_NAME);
}

void GamePanel::GetChild() {
    UIPanel::GetChild();
    m_exitBtn = FindRef<pelumo::Button>(*this, "ExitBtn");
}

void GamePanel::Init() {
    UIPanel::Init();
    auto self = SelfRef(this);
    if (pelumo::Button* b = m_exitBtn.get()) {
        b->on_click.add_listener([self] {
            if (GamePanel* p = self.get())
                p->OnExitClick();
        });
    }
}

void GamePanel::OnExitClick() {
    Manager::SceneLoadManager::instance()->LoadScene(GlobalDefine::SAMPLE_SCENE_NAME);
}

}  // namespace Hotfix::UI
