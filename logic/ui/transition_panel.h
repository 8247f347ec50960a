// `TransitionPanel` ("TransitionPanel", loading layer, kept across scenes): the curtain that
// closes over the screen while a screen is swapped behind it, then opens again. Each closing
// draws one of two curtains, "trans2" ("qian" / "hou") six times in ten and "trans1"
// ("close" / "open") four times in ten; the opening plays on the curtain of the preceding
// closing. The event "SE" of the animations plays "transOut" while closing and "transIn" while
// opening. The close-end and open-end callbacks run once and are cleared before they run, so
// one may start the next transition.
//
//   UIHelper::TransStart([] { /* swap the screens */ UIHelper::TryEndTrans(nullptr); });
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "logic/core/hot_callback.h"
#include "logic/media/spine_view.h"
#include "logic/ui/transition_overlay.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class TransitionPanel : public UIPanel, public ITransitionOverlay {
public:
    explicit TransitionPanel(std::string url);
    ~TransitionPanel() override;

    void Init() override;
    void GetChild() override;

    // Shows the panel on top of its layer, draws a curtain and plays its closing once.
    void CloseAction();
    // Plays the opening of the curtain the last closing drew, once.
    void OpenAction();

    void StartClose(HotCallback<> closeEnd) override;
    void StartOpen(HotCallback<> openEnd) override;

    void OnTrans1AniEnd(SpineView* view, const std::string& aniName);
    void OnTrans2AniEnd(SpineView* view, const std::string& aniName);
    void OnEventTrigger(const std::string& aniName, const std::string& eName);

    // Seeds the curtain draw (the draw is uniform over 0..9 either way).
    void SeedDraw(unsigned seed) { m_random.seed(seed); }
    // The interface sound of the curtain ("transIn" or "transOut"); the audio service by default.
    std::function<void(const std::string&)> playUISound;

    HotCallback<> OnTransCloseEnd;
    HotCallback<> OnTransOpenEnd;
    int randNum = 0;

    SpineView* trans1() const { return m_trans1.get(); }
    SpineView* trans2() const { return m_trans2.get(); }
    // The curtain the last closing drew.
    SpineView* currentCurtain() const { return randNum < kCurtain2Draws ? trans2() : trans1(); }

    static constexpr int kCurtain2Draws = 6;  // draws 0..5 of 0..9 take "trans2"

private:
    void CloseEnd();
    void OpenEnd();

    pelumo::Ref<pelumo::SceneObject> blackBG;
    pelumo::Ref<pelumo::SceneObject> Loading1;
    pelumo::Ref<pelumo::SceneObject> Loading2;
    std::unique_ptr<SpineView> m_trans1;
    std::unique_ptr<SpineView> m_trans2;
    std::mt19937 m_random{std::random_device{}()};
};

}  // namespace Hotfix::UI
