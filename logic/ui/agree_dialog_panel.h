// `AgreeDialogPanel`: the logic's consent dialog ("AgreeDialog", banner layer). Page one asks
// for consent to the user agreement, the privacy policy and the children's privacy policy (links
// "Tip01", "Tip02"/"Tip021", "Tip03"); disagreeing shows page two, which asks again; disagreeing
// there quits the app. Agreeing stores the consent flag, shows the log console again, opens the
// logo panel and destroys this panel. The in-app web view is not part of the logic yet, so the
// links log the page they would open.
#pragma once

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class AgreeDialogPanel : public UIPanel {
public:
    explicit AgreeDialogPanel(std::string url) : UIPanel(std::move(url)) {}

    void GetChild() override;
    void Init() override;
    void ClickTip01();
    void ClickTip02();
    void ClickTip03();
    void ClickConfirm();
    void ClickCancel();

    static constexpr const char* kLogoUrl = "Logo";
    static constexpr const char* kDebugConsole = "DevConsole";

private:
    pelumo::Ref<pelumo::Button> tip01, tip02, tip021, tip03;
    pelumo::Ref<pelumo::Button> confirmbtn, cancelBtn, confirmbtn1, cancelBtn1;
    pelumo::Ref<pelumo::SceneObject> first, second, debugConsole;
};

}  // namespace Hotfix::UI
