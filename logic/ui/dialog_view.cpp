/*
 * Runs one message dialog placed on the popup canvas, with a one-button and a two-button group of
 * which one is shown at a time. The constructor attaches the view, GetChild finds the parts, Init
 * wires them, and Setting fills in the text, the group and the callback that a confirm click runs.
 */
#include "logic/ui/dialog_view.h"

#include "logic/core/function_expansion.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::UI {

DialogView::DialogView(pelumo::SceneObject* go) : UIView(go) {
    pelumo::SceneObject* popup = Manager::UIPanelManager::instance()->popupCanvas();
    setParent(popup);
    FunctionExpansion::ResetTrans(layoutRect());
}

void DialogView::GetChild() {
    m_contentText = pelumo::make_ref(Find<pelumo::Text>(kContentText));
    m_buttonGroupOne = pelumo::make_ref(FindObject(kButtonGroupOne));
    m_buttonGroupTwo = pelumo::make_ref(FindObject(kButtonGroupTwo));
    m_groupOneConfirmButton = pelumo::make_ref(Find<pelumo::Button>(kGroupOneConfirm));
    m_groupTwoConfirmButton = pelumo::make_ref(Find<pelumo::Button>(kGroupTwoConfirm));
    m_groupTwoCancelButton = pelumo::make_ref(Find<pelumo::Button>(kGroupTwoCancel));
}

void DialogView::Init() {
    UIView::Init();
    if (m_groupOneConfirmButton)
        m_groupOneConfirmButton->on_click.add_listener([this] { OnConfirmButtonClick(); });
    if (m_groupTwoConfirmButton)
        m_groupTwoConfirmButton->on_click.add_listener([this] { OnConfirmButtonClick(); });
    if (m_groupTwoCancelButton)
        m_groupTwoCancelButton->on_click.add_listener([this] { OnCancelButtonClick(); });
}

void DialogView::Setting(DialogType type, const std::string& title, const std::string& content,
                         HotCallback<> confirmCallback) {
    (void)title;
    m_type = type;
    // Any type but ConfirmAndCancel gets the single confirm button.
    const bool two = type == DialogType::ConfirmAndCancel;
    if (m_buttonGroupOne)
        m_buttonGroupOne->set_active(!two);
    if (m_buttonGroupTwo)
        m_buttonGroupTwo->set_active(two);
    if (m_contentText)
        m_contentText->set_text(content);
    // Both confirm buttons share this callback, and a later Setting replaces it; an empty one
    // makes confirm just close the dialog.
    m_confirmCallback = std::move(confirmCallback);
}

void DialogView::OnConfirmButtonClick() {
    Destroy();
    if (m_confirmCallback)
        m_confirmCallback();
}

void DialogView::OnCancelButtonClick() {
    // Cancelling runs no callback, so the caller is not told of it.
    Destroy();
}

}  // namespace Hotfix::UI
