/*
 * Offers static entry points to dialogs and the curtain and keeps no state of its own. A dialog
 * request goes from either wrapper to ShowDialog, which loads the template, copies it into the
 * scene and hands the copy to the view manager, so the dialog appears only once the load
 * completes. TransStart and TryEndTrans form a pair around a screen swap, and both look the
 * curtain up afresh through LoadedTransition.
 */
#include "logic/ui/ui_helper.h"

#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/ui/transition_overlay.h"
#include "logic/ui/ui_view_manager.h"

namespace Hotfix::UI {

namespace {

// The transition curtain when it is in the panel table and loaded, else null.
ITransitionOverlay* LoadedTransition(UIPanel*& panel) {
    // The panel is handed out as well because TryEndTrans needs its visibility, which
    // ITransitionOverlay does not offer.
    panel = Manager::UIPanelManager::instance()->FindPanel(UIHelper::kTransitionUrl);
    if (!panel || !panel->isLoaded())
        return nullptr;
    return dynamic_cast<ITransitionOverlay*>(panel);
}

}  // namespace

void UIHelper::ShowDialogOnlyConfirm(const std::string& title, const std::string& content,
                                     HotCallback<> confirmCallback) {
    ShowDialog(DialogType::OnlyConfirm, title, content, std::move(confirmCallback));
}

void UIHelper::ShowDialogConfirmAndCancel(const std::string& title, const std::string& content,
                                          HotCallback<> confirmCallback) {
    ShowDialog(DialogType::ConfirmAndCancel, title, content, std::move(confirmCallback));
}

void UIHelper::ShowDialog(DialogType type, const std::string& title, const std::string& content,
                          HotCallback<> confirmCallback) {
    // The completion lambda holds its own copies of the arguments, so it does not depend on the
    // caller's strings still existing when the template arrives.
    Manager::DynamicSourceManager::instance()->AsynGetAsset<pelumo::Template>(
        kDialogAddress,
        [type, title, content, confirmCallback](std::shared_ptr<pelumo::Template> tpl) {
            // Looked up on completion rather than at the request, so the dialog goes into the
            // scene in use at that moment.
            pelumo::Scene* scene = pelumo::Services::get().scene;
            if (!scene)
                scene = pelumo::Scene::current();
            if (!tpl || !scene)
                return;
            pelumo::SceneObject* copy = tpl->instantiate(*scene, nullptr);
            if (!copy)
                return;
            auto dialog = Manager::UIViewManager::instance()->CreateView<DialogView>(copy);
            // Filled before Show, so the dialog is presented with its own message and button
            // group.
            dialog->Setting(type, title, content, confirmCallback);
            dialog->Show();
        },
        false);
}

UIPanel* UIHelper::GetTopPanel() {
    return Manager::UIPanelManager::instance()->GetTopPanel();
}

void UIHelper::TransStart(HotCallback<> callback) {
    UIPanel* panel = nullptr;
    ITransitionOverlay* curtain = LoadedTransition(panel);
    if (!curtain) {
        pelumo::Log::error("需要预先加载转换界面 TransitionPanel");
        return;
    }
    curtain->StartClose(std::move(callback));
}

void UIHelper::TryEndTrans(HotCallback<> callback) {
    UIPanel* panel = nullptr;
    ITransitionOverlay* curtain = LoadedTransition(panel);
    // A non-null curtain implies a non-null panel, so the order of this test protects the
    // dereference.
    if (curtain && panel->isVisible()) {
        curtain->StartOpen(std::move(callback));
        return;
    }
    if (callback)
        callback();
}

}  // namespace Hotfix::UI
