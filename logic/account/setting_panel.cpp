/*
 * Runs the settings screen: a sound tab with four volume sliders, and an account tab with the
 * phone number, the legal pages and logout. GetChild looks the widgets up, Init connects them and
 * shows the stored volumes, and from then on each slider change goes straight to the audio
 * manager. Handlers capture the bare panel pointer, so every connection is recorded by Listen and
 * undone in the destructor. Logout clears the stored sign-in and consent, saves them, and swaps
 * this panel for the logo panel.
 */
#include "logic/account/setting_panel.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "logic/core/controller_manager.h"
#include "logic/data/data_manager.h"
#include "logic/hall/logo_panel.h"
#include "logic/hall/read_hall_controller.h"
#include "logic/media/audio_manager.h"
#include "logic/net/net_manager.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/web/web_view_controller.h"

namespace Hotfix::UI {

namespace {

// Shows the button's own sprite of `state` on its picture.
void ShowState(const pelumo::Ref<pelumo::Button>& button, pelumo::Selectable::State state) {
    // Only the picture changes, not whether the button can be clicked. A state without a sprite of
    // its own leaves the current picture in place.
    pelumo::Button* b = button.get();
    pelumo::Image* picture = b ? b->target_image() : nullptr;
    if (!picture)
        return;
    const auto& sprite = b->state_sprite(state);
    if (sprite.sprite)
        picture->set_sprite(sprite.sprite, sprite.name);
}

// A page in the in-app web view: `base` is the product website or the web-app host.
void LoadPage(const std::string& base, const char* page) {
    Manager::ControllerManager::instance()->GetController<Manager::WebViewController>()->LoadPage(
        Web::JoinPageUrl(base, page));
}

// Without a platform the base address is empty; the page name is still joined to it and loaded.
std::string WebsiteUrl() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? platform->config().website_url : std::string();
}

std::string WebAppUrl() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? platform->config().webapp_url : std::string();
}

}  // namespace

// The handlers hold a plain `this`, so one left connected would call into a destroyed panel. A
// slider may have gone before the panel, hence the test of its reference.
SettingPanel::~SettingPanel() {
    for (auto& c : m_clicks) c.Remove();
    for (auto& s : m_sliders) {
        if (pelumo::Slider* slider = s.slider.get())
            slider->on_value_changed.remove_listener(s.id);
    }
}

// The sliders are looked up below `soundTf` and the account widgets below `infoTf`, so each parent
// must be resolved before its children. A missing parent leaves everything under it empty, and the
// later steps skip those.
void SettingPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    closeBtn = ComponentAt<pelumo::Button>(root, "Close");
    soundTf = ObjectAt(root, "Sound");
    slider01 = ComponentAt<pelumo::Slider>(soundTf.get(), "Set01/Slider");
    slider02 = ComponentAt<pelumo::Slider>(soundTf.get(), "Set02/Slider");
    slider03 = ComponentAt<pelumo::Slider>(soundTf.get(), "Set03/Slider");
    slider04 = ComponentAt<pelumo::Slider>(soundTf.get(), "Set04/Slider");
    pelumo::SceneObject* tab = root ? root->find("Tab") : nullptr;
    studyBtn = ComponentAt<pelumo::Button>(tab, "Study");
    accountBtn = ComponentAt<pelumo::Button>(tab, "Account");
    infoTf = ObjectAt(root, "Info");
    accountName = ComponentAt<pelumo::Text>(infoTf.get(), "AccountName");
    logoutBtn = ComponentAt<pelumo::Button>(infoTf.get(), "LogoutBtn");
    agreementTip = ComponentAt<pelumo::Text>(infoTf.get(), "Tip");
    tip01 = ComponentAt<pelumo::Button>(infoTf.get(), "Tip01");
    tip02 = ComponentAt<pelumo::Button>(infoTf.get(), "Tip02");
    tip03 = ComponentAt<pelumo::Button>(infoTf.get(), "Tip03");
    tip04 = ComponentAt<pelumo::Button>(infoTf.get(), "Tip04");
}

// Keeps the listener's id beside the button, as the destructor needs both to disconnect it. An
// empty reference adds nothing to the list.
void SettingPanel::Listen(const pelumo::Ref<pelumo::Button>& button,
                          void (SettingPanel::*handler)()) {
    if (pelumo::Button* b = button.get())
        m_clicks.push_back(
            {button, b->on_click.add_listener([this, handler] { (this->*handler)(); })});
}

void SettingPanel::Listen(const pelumo::Ref<pelumo::Slider>& slider,
                          void (SettingPanel::*handler)(float)) {
    if (pelumo::Slider* s = slider.get())
        m_sliders.push_back({slider, s->on_value_changed.add_listener(
                                         [this, handler](float v) { (this->*handler)(v); })});
}

// The references must be filled by the time UIPanel::Init returns, since Listen silently skips
// empty ones and a widget found later would stay unconnected.
void SettingPanel::Init() {
    UIPanel::Init();
    Listen(closeBtn, &SettingPanel::ClickClose);
    Listen(slider01, &SettingPanel::OnSet01Change);
    Listen(slider02, &SettingPanel::OnSet02Change);
    Listen(slider03, &SettingPanel::OnSet03Change);
    Listen(slider04, &SettingPanel::OnSet04Change);
    auto* audio = Manager::AudioManager::instance();
    // All four volumes are read before the first slider is set, so nothing a slider's handler does
    // can alter a value still waiting to be shown.
    const std::pair<pelumo::Slider*, float> values[] = {{slider01.get(), audio->GetMainVolume()},
                                                        {slider02.get(), audio->GetMusicVolume()},
                                                        {slider03.get(), audio->GetSoundVolume()},
                                                        {slider04.get(), audio->GetRecordVolume()}};
    for (const auto& [slider, value] : values) {
        if (slider)
            slider->set_value(value);
    }
    Listen(accountBtn, &SettingPanel::ClickAccount);
    Listen(studyBtn, &SettingPanel::ClickSound);
    // Opens on the sound tab by running the same code as a click on it, which also sets the
    // pictures of both tab buttons.
    ClickSound();
    SetObjectActive(soundTf, true);
    Listen(logoutBtn, &SettingPanel::ClickLogout);
    SetObjectActive(infoTf, false);
    Listen(tip01, &SettingPanel::ClickTip01);
    Listen(tip02, &SettingPanel::ClickTip02);
    Listen(tip03, &SettingPanel::ClickTip03);
    Listen(tip04, &SettingPanel::ClickTip04);
}

// The two tabs exclude each other: one object is hidden as the other is shown. The Pressed sprite
// marks the chosen tab and the Disabled sprite the other, which stays clickable.
void SettingPanel::ClickSound() {
    SetObjectActive(infoTf, false);
    SetObjectActive(soundTf, true);
    ShowState(studyBtn, pelumo::Selectable::State::Pressed);
    ShowState(accountBtn, pelumo::Selectable::State::Disabled);
}

void SettingPanel::ClickAccount() {
    SetObjectActive(infoTf, true);
    SetObjectActive(soundTf, false);
    ShowState(studyBtn, pelumo::Selectable::State::Disabled);
    ShowState(accountBtn, pelumo::Selectable::State::Pressed);
    // The number is fetched on each visit to the tab instead of once in Init, so it matches the
    // user known to the net manager at that moment.
    if (pelumo::Text* name = accountName.get())
        name->set_text(Manager::NetManager::instance()->UserPhone());
}

void SettingPanel::OnSet01Change(float v) {
    Manager::AudioManager::instance()->SetMainVolume(v);
}

void SettingPanel::OnSet02Change(float v) {
    pelumo::Log::info("set value:" + std::to_string(v));
    Manager::AudioManager::instance()->SetMusicVolume(v);
}

void SettingPanel::OnSet03Change(float v) {
    pelumo::Log::info("set value:" + std::to_string(v));
    Manager::AudioManager::instance()->SetSoundVolume(v);
}

void SettingPanel::OnSet04Change(float v) {
    Manager::AudioManager::instance()->SetRecordVolume(v);
}

void SettingPanel::ClickTip01() {
    LoadPage(WebsiteUrl(), Web::kUserAgreementPage);
}
void SettingPanel::ClickTip02() {
    LoadPage(WebsiteUrl(), Web::kPrivacyPage);
}
// This page is on the web-app host, while the other three come from the product website.
void SettingPanel::ClickTip03() {
    pelumo::Log::info("注销账号");
    LoadPage(WebAppUrl(), Web::kDestroyPage);
}
void SettingPanel::ClickTip04() {
    LoadPage(WebsiteUrl(), Web::kChildrensPrivacyPage);
}

// The order matters: both tokens and the consent flag are cleared before the save, so that one
// write covers them all, and the hall is cleared before the logo panel appears.
void SettingPanel::ClickLogout() {
    pelumo::Log::info("尝试登出");
    auto* net = Manager::NetManager::instance();
    net->Token("");
    net->GateToken("");
    Manager::DataManager::instance()->SetPrivateConfirm(false);
    // Clearing a stored string only removes it in memory: write the store now, so the next start
    // asks for consent again even when nothing else is stored before the app ends.
    if (pelumo::Platform* platform = pelumo::Services::get().platform)
        platform->settings().save();
    Manager::ControllerManager::instance()->GetController<Manager::ReadHallController>()->Clear();
    // This asks for the panel's own destruction, so nothing after it may use a member; showing the
    // logo panel is a static call and needs none.
    ClickClose();
    UIHelper::ShowPanel<LogoPanel>();
}

void SettingPanel::ClickClose() {
    Manager::UIPanelManager::instance()->DestroyPanel<SettingPanel>();
}

}  // namespace Hotfix::UI
