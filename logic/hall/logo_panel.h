// `LogoPanel` ("Logo", default layer): the title screen. Background music "bgm0", a large start
// crystal "shuijing" that asks the sign-in flow whether the stored sign-in holds (one check at a
// time; the panel goes when the hall is entered), and a hidden target "VemloBtn" whose eleventh
// and later taps show the debug information panel and the log console "DevConsole".
#pragma once

#include <memory>
#include <string>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "logic/media/spine_view.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class LogoPanel : public UIPanel {
public:
    explicit LogoPanel(std::string url);
    ~LogoPanel() override;

    void Init() override;
    void GetChild() override;

    void OnStart(TriggerView* view);
    void OnDebugClick();

    SpineView* startBtn() const { return m_startBtn.get(); }
    pelumo::Button* Vemlobtn() const { return m_vemloBtn.get(); }

    int debugCount = 0;
    bool btnlock = false;

    static constexpr int kDebugTaps = 10;

private:
    std::unique_ptr<SpineView> m_startBtn;
    pelumo::Ref<pelumo::Button> m_vemloBtn;
    pelumo::Ref<pelumo::SceneObject> debugConsole;
};

}  // namespace Hotfix::UI
