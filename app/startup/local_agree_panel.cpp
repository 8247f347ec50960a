/*
 * Finds the consent dialog's elements, wires its buttons and carries out what they do. GetChild
 * must run before Init, since Init can wire just the elements that GetChild has found. Agreeing
 * stores the consent through LocalPrefsHelp and then calls OnAgree, whose owner hides the dialog.
 * The links go through OpenPage to the shared web view.
 */
#include "app/startup/local_agree_panel.h"

#include "app/startup/local_prefs_help.h"
#include "app/startup/local_web_view_controller.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "app/startup/local_web_support.h"

using pelumo::Button;
using pelumo::Log;
using pelumo::Ref;
using pelumo::SceneObject;

namespace {

Ref<Button> button_at(const SceneObject& root, std::string_view path) {
    SceneObject* target = root.find(path);
    return Ref<Button>(target ? target->get_component<Button>() : nullptr);
}

Ref<SceneObject> object_at(const SceneObject& root, std::string_view path) {
    return Ref<SceneObject>(root.find(path));
}

// The listener looks the panel up again on each press, so a press after the panel is gone does
// nothing. A button that the layout lacks is skipped.
void wire(const Ref<Button>& button, const Ref<LocalAgreePanel>& panel,
          void (LocalAgreePanel::*call)()) {
    if (Button* b = button.get()) {
        b->on_click.add_listener([panel, call] {
            if (LocalAgreePanel* p = panel.get())
                (p->*call)();
        });
    }
}

}  // namespace

void LocalAgreePanel::GetChild() {
    const SceneObject& root = object();
    tip01 = button_at(root, "Tip01");
    tip02 = button_at(root, "Tip02");
    tip021 = button_at(root, "Tip021");
    tip03 = button_at(root, "Tip03");
    first = object_at(root, "First");
    confirmbtn = button_at(root, "First/Confirm");
    cancelBtn = button_at(root, "First/Cancel");
    second = object_at(root, "Second");
    confirmbtn1 = button_at(root, "Second/Confirm");
    cancelBtn1 = button_at(root, "Second/Cancel");
}

// Meant to run once per panel, as each run adds another listener to the buttons.
void LocalAgreePanel::Init() {
    const Ref<LocalAgreePanel> self = ref<LocalAgreePanel>();
    wire(tip01, self, &LocalAgreePanel::ClickTip01);
    wire(tip02, self, &LocalAgreePanel::ClickTip02);
    wire(tip021, self, &LocalAgreePanel::ClickTip02);
    wire(tip03, self, &LocalAgreePanel::ClickTip03);
    wire(confirmbtn, self, &LocalAgreePanel::ClickConfirm);
    wire(confirmbtn1, self, &LocalAgreePanel::ClickConfirm);
    wire(cancelBtn, self, &LocalAgreePanel::ClickCancel);
    wire(cancelBtn1, self, &LocalAgreePanel::ClickCancel);
    if (second)
        second->set_active(false);
}

void LocalAgreePanel::ClickTip01() {
    OpenPage(kUserAgreementPage);
}
void LocalAgreePanel::ClickTip02() {
    OpenPage(kPrivacyPage);
}
void LocalAgreePanel::ClickTip03() {
    OpenPage(kChildrensPrivacyPage);
}

void LocalAgreePanel::OpenPage(const std::string& page) {
    std::string base;
    if (auto* platform = pelumo::Services::get().platform)
        base = platform->config().website_url;
    LocalWebViewController::instance().OnlyOpen(local_web::JoinPageUrl(base, page));
}

// The consent is stored before OnAgree runs, so code reached from there already reads it as given.
void LocalAgreePanel::ClickConfirm() {
    LocalPrefsHelp::SetPrivateConfirm(true);
    Log::info("同意了隐私");
    if (OnAgree) {
        // Called through a copy, so the running callback stays alive even if OnAgree is replaced
        // meanwhile.
        auto agree = OnAgree;
        agree();
    }
}

// Whether First is active decides the step: one press swaps First for Second, and the next finds
// First hidden and quits.
void LocalAgreePanel::ClickCancel() {
    if (first && first->active_self()) {
        first->set_active(false);
        if (second)
            second->set_active(true);
        return;
    }
    if (auto* platform = pelumo::Services::get().platform)
        platform->device().quit();
    else
        Log::error("LocalAgreePanel: there is no device to quit");
}
