// `LocalAgreePanel`: the consent dialog of the start screen (its child "AgreeDialog"). Page 1
// ("First") asks for agreement to the user agreement, the privacy policy and the children's
// privacy policy; disagreeing shows page 2 ("Second"), and disagreeing there quits the app.
// Agreeing on either page stores the consent and calls `OnAgree`; the dialog does not hide
// itself. The four links ("Tip01", "Tip02", "Tip021", "Tip03") open the three documents.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {
class Button;
class SceneObject;
}  // namespace pelumo

class LocalAgreePanel : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "LocalAgreePanel";
    std::string_view type_name() const override { return kTypeName; }

    // The document pages below the product website's address.
    static inline const std::string kUserAgreementPage = "UserAgreement.html";
    static inline const std::string kPrivacyPage = "privacy.html";
    static inline const std::string kChildrensPrivacyPage = "ChildrensPrivacy.html";

    std::function<void()> OnAgree;

    // Looks up the elements below the dialog's root.
    void GetChild();
    // Wires the links and buttons and hides page 2.
    void Init();
    void ClickTip01();
    void ClickTip02();
    void ClickTip03();
    void ClickConfirm();
    void ClickCancel();

private:
    void OpenPage(const std::string& page);

    pelumo::Ref<pelumo::Button> tip01, tip02, tip021, tip03;
    pelumo::Ref<pelumo::Button> confirmbtn, cancelBtn, confirmbtn1, cancelBtn1;
    pelumo::Ref<pelumo::SceneObject> first, second;
};
