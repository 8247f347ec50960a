// `DialogView`: the message dialog, with one button (`OnlyConfirm`) or two
// (`ConfirmAndCancel`). Each dialog is a fresh copy of the "DialogView" template, placed over the
// whole popup layer; confirm closes it and then calls the caller's callback, cancel only closes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "logic/core/hot_callback.h"
#include "logic/ui/ui_view.h"

namespace Hotfix::UI {

enum class DialogType : std::int32_t { OnlyConfirm = 0, ConfirmAndCancel = 1 };

class DialogView : public UIView {
public:
    // Attaches `go` under the popup layer root, filling it.
    explicit DialogView(pelumo::SceneObject* go);

    void GetChild() override;
    void Init() override;
    // Shows the button group of `type` and the message; the title is not shown.
    void Setting(DialogType type, const std::string& title, const std::string& content,
                 HotCallback<> confirmCallback);
    void OnConfirmButtonClick();
    void OnCancelButtonClick();

    DialogType type() const { return m_type; }

    static constexpr const char* kContentText = "BGImage/ContentText";
    static constexpr const char* kButtonGroupOne = "BGImage/ButtonGroupOne";
    static constexpr const char* kButtonGroupTwo = "BGImage/ButtonGroupTwo";
    static constexpr const char* kGroupOneConfirm = "BGImage/ButtonGroupOne/ConfirmButton";
    static constexpr const char* kGroupTwoConfirm = "BGImage/ButtonGroupTwo/ConfirmButton";
    static constexpr const char* kGroupTwoCancel = "BGImage/ButtonGroupTwo/CancelButton";

private:
    pelumo::Ref<pelumo::Text> m_contentText;
    pelumo::Ref<pelumo::SceneObject> m_buttonGroupOne;
    pelumo::Ref<pelumo::SceneObject> m_buttonGroupTwo;
    pelumo::Ref<pelumo::Button> m_groupOneConfirmButton;
    pelumo::Ref<pelumo::Button> m_groupTwoConfirmButton;
    pelumo::Ref<pelumo::Button> m_groupTwoCancelButton;
    HotCallback<> m_confirmCallback;
    DialogType m_type = DialogType::OnlyConfirm;
};

}  // namespace Hotfix::UI
