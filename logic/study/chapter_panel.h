// `ChapterPanel`: the base of every chapter kind's panel. It owns the four parts of a chapter
// screen ("Start", the optional "Cover", "Content", "End"), the back, forward and return buttons,
// and the end part's star animation ("End/Stars") and countdown text ("End/Text"). The buttons
// call the actions the chapter controller sets; the end part counts down 3 seconds and then calls
// `autoEnd`. A kind's panel derives from it, calls the base GetChild and Init first and finds its
// own elements under GetContentPart().
#pragma once

#include <memory>
#include <string>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "logic/core/hot_callback.h"
#include "logic/media/spine_view.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class ChapterPanel : public UIPanel {
public:
    static constexpr const char* kCountdownSuffix = "秒后进入下一节";
    static constexpr int kCountdownSeconds = 3;

    explicit ChapterPanel(std::string url);
    ~ChapterPanel() override;

    void GetChild() override;
    // Binds the three buttons, hides back and forward and every part.
    void Init() override;
    void Destroy() override;

    void SetBackBtnActive(bool active);
    void SetForwardBtnActive(bool active);
    void SetAllPartDisable();
    void SetStartPartActive();
    void SetCoverPartActive();
    void SetContentActive();
    // The end part with `resLv` stars: the star animation and its sound, the buttons hidden, and
    // the countdown, which calls `autoEnd` after 3 seconds.
    void SetEndPartActive(int resLv);
    // Stops a running countdown without calling `autoEnd`.
    void CancelCountdown();
    bool CountdownRunning() const { return m_countdownKey >= 0; }
    pelumo::SceneObject* GetContentPart() const { return ContentPart.get(); }

    void OnClickBack();
    void OnClickForward();
    void ClickRetrunBtn();

    pelumo::Ref<pelumo::SceneObject> StartPart;
    pelumo::Ref<pelumo::SceneObject> CoverPart;
    pelumo::Ref<pelumo::SceneObject> ContentPart;
    pelumo::Ref<pelumo::SceneObject> EndPart;
    pelumo::Ref<pelumo::Button> backbtn;
    pelumo::Ref<pelumo::Button> forwardbtn;
    pelumo::Ref<pelumo::Button> ReturnBtn;
    pelumo::Ref<pelumo::Text> countdownText;
    std::unique_ptr<SpineView> EndStars;

    HotCallback<> backAction;
    HotCallback<> forwardAction;
    HotCallback<> returnAction;
    HotCallback<> autoEnd;
    HotCallback<> OnFinishCurrentStep;

private:
    static void SetPart(const pelumo::Ref<pelumo::SceneObject>& part, bool on);
    int m_countdownKey = -1;
    int m_countdown = 0;
};

}  // namespace Hotfix::UI
