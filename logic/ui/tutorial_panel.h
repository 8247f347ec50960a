// `TutorialPanel` ("Tutorial", popup layer; the panel manager's top panel): hints drawn over
// every screen. The hint hand taps three times ("idle3" with "handclick") at a place the child
// should touch, pauses 10 seconds and taps again, until stopped. A burst ("click" with
// "clicksound") shows wherever a tap ends; bursts are pooled, so a new copy of the template
// "Click" is made only while every earlier one still plays.
//
//   top->PlayTipHandAtUIPos(recordButton, 3);  // the hand after 3 s, until StopPlayTipHand()
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/ui/canvas.h"
#include "logic/media/spine_view.h"
#include "logic/ui/click_feedback.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class TutorialPanel : public UIPanel, public IClickFeedback {
public:
    explicit TutorialPanel(std::string url);
    ~TutorialPanel() override;

    void Init() override;
    void GetChild() override;

    // Stops the hand, then after `delayTime` seconds moves it onto `postionTf` and starts the
    // taps.
    void PlayTipHandAtUIPos(pelumo::SceneObject* postionTf, double delayTime);
    // Cancels the pending hand timer, resets the count, stops and hides the hand.
    void StopPlayTipHand();
    void PlayHandAni();
    void OnEndHandPlay(SpineView* view);

    // A burst at a window position, when the position maps into the panel.
    void ShowClickPos(pelumo::Vec2 screenPos) override;
    // A free burst, activated (a new copy of "Click" when none is free).
    SpineView* GetEmptySK();

    // Interface sounds ("handclick", "clicksound"); the audio service by default.
    std::function<void(const std::string&)> playUISound;

    pelumo::SceneObject* HandTf() const { return m_handTf.get(); }
    SpineView* HandSpine() const { return m_handSpine.get(); }
    pelumo::SceneObject* OriginClickTf() const { return m_originClickTf.get(); }
    pelumo::Camera* curCam() const { return m_curCam.get(); }
    // The free bursts, first to be reused first.
    const std::vector<SpineView*>& cacheClickTfs() const { return m_cacheClickTfs; }
    std::size_t BurstCount() const { return m_bursts.size(); }

    int cachePlayTimes = 0;
    int cacheDelaykey = -1;

    static constexpr double kPauseSeconds = 10;
    static constexpr int kTapsPerSeries = 3;

private:
    void PlaySound(const std::string& name);

    pelumo::Ref<pelumo::SceneObject> m_handTf;
    std::unique_ptr<SpineView> m_handSpine;
    pelumo::Ref<pelumo::SceneObject> m_originClickTf;
    pelumo::Ref<pelumo::Camera> m_curCam;
    std::vector<std::unique_ptr<SpineView>> m_bursts;  // every copy made, free or playing
    std::vector<SpineView*> m_cacheClickTfs;
};

}  // namespace Hotfix::UI
