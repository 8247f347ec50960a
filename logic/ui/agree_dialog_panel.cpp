/*
 * Drives a two-page consent dialog whose buttons and pages are looked up in GetChild and given
 * their handlers in Init, so GetChild has to run first. Both confirm buttons lead to ClickConfirm
 * and both cancel buttons to ClickCancel, which tells the pages apart by whether the first one is
 * still active. The two ways out unload the panel: one after storing the consent, the other just
 * before asking the frame loop to quit.
 */
#include "logic/ui/agree_dialog_panel.h"

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "logic/data/data_manager.h"
#include "logic/ui/ui_panel_manager.h"
#include "engine/platform/platform.h"
#include "logic/core/controller_manager.h"
#include "logic/web/web_view_controller.h"

namespace Hotfix::UI {

namespace {

// A page of the product website, opened as it is (no parameters).
void OpenPage(const char* page) {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    const std::string base = platform ? platform->config().website_url : std::string();
    Manager::ControllerManager::instance()->GetController<Manager::WebViewController>()->OnlyOpen(
        Web::JoinPageUrl(base, page));
}

void QuitApp() {
    pelumo::FrameLoop* loop = pelumo::Services::get().loop;
    // The loop registered as a service is preferred and the current one is the fallback; with
    // neither, the request is only logged and the app keeps running.
    if (!loop)
        loop = pelumo::FrameLoop::current();
    if (loop)
        loop->request_quit();
    else
        pelumo::Log::error("no frame loop is running: the app cannot quit");
}

// A button absent from the layout is passed over, so the dialog keeps working with the ones it
// has.
void Wire(const pelumo::Ref<pelumo::Button>& button, std::function<void()> call) {
    if (button)
        button->on_click.add_listener(std::move(call));
}

}  // namespace

void AgreeDialogPanel::GetChild() {
    UIPanel::GetChild();
    tip01 = pelumo::make_ref(Find<pelumo::Button>("Tip01"));
    tip02 = pelumo::make_ref(Find<pelumo::Button>("Tip02"));
    tip021 = pelumo::make_ref(Find<pelumo::Button>("Tip021"));
    tip03 = pelumo::make_ref(Find<pelumo::Button>("Tip03"));
    first = pelumo::make_ref(FindObject("First"));
    second = pelumo::make_ref(FindObject("Second"));
    confirmbtn = pelumo::make_ref(Find<pelumo::Button>("First/Confirm"));
    cancelBtn = pelumo::make_ref(Find<pelumo::Button>("First/Cancel"));
    confirmbtn1 = pelumo::make_ref(Find<pelumo::Button>("Second/Confirm"));
    cancelBtn1 = pelumo::make_ref(Find<pelumo::Button>("Second/Cancel"));
    pelumo::Scene* scene = pelumo::Services::get().scene;
    if (!scene)
        scene = pelumo::Scene::current();
    // The console lives in the scene, not under this panel, so it is searched there. It stays
    // hidden until ClickConfirm activates it.
    debugConsole = pelumo::make_ref(scene ? scene->find(kDebugConsole) : nullptr);
    if (debugConsole)
        debugConsole->set_active(false);
}

void AgreeDialogPanel::Init() {
    UIPanel::Init();
    Wire(tip01, [this] { ClickTip01(); });
    Wire(tip02, [this] { ClickTip02(); });
    Wire(tip021, [this] { ClickTip02(); });
    Wire(tip03, [this] { ClickTip03(); });
    Wire(confirmbtn, [this] { ClickConfirm(); });
    Wire(confirmbtn1, [this] { ClickConfirm(); });
    Wire(cancelBtn, [this] { ClickCancel(); });
    Wire(cancelBtn1, [this] { ClickCancel(); });
    if (second)
        second->set_active(false);
}

void AgreeDialogPanel::ClickTip01() {
    OpenPage(Web::kUserAgreementPage);
}

void AgreeDialogPanel::ClickTip02() {
    OpenPage(Web::kPrivacyPage);
}

void AgreeDialogPanel::ClickTip03() {
    OpenPage(Web::kChildrensPrivacyPage);
}

void AgreeDialogPanel::ClickConfirm() {
    Manager::DataManager::instance()->SetPrivateConfirm(true);
    if (debugConsole)
        debugConsole->set_active(true);
    auto* panels = Manager::UIPanelManager::instance();
    // A missing logo panel costs only a warning: the dialog is unloaded either way.
    if (!panels->GetAtrributeData(kLogoUrl))
        pelumo::Log::warn("the logo panel LogoPanel is not available yet: it is not opened");
    else
        panels->ShowPanelByUrl(kLogoUrl);
    panels->UnLoadPanel(url());
}

void AgreeDialogPanel::ClickCancel() {
    // Cancel on page one only swaps the pages. Once page one is inactive, or if it was not found,
    // cancel unloads the panel and quits.
    if (first && first->active_self()) {
        first->set_active(false);
        if (second)
            second->set_active(true);
        return;
    }
    Manager::UIPanelManager::instance()->UnLoadPanel(url());
    QuitApp();
}

}  // namespace Hotfix::UI
