// `SpineVoiceBtnView`: a voice button, the button child "VoiceBtn" with the skeletal animation
// "VoiceAni" showing whether its voice plays. A tap calls OnClickVoice and the owner decides what
// to play; PlayVoice hides the button and loops "play", StopVoice shows the button again and
// queues a looping "stop" after the current loop.
#pragma once

#include <functional>
#include <memory>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "logic/media/spine_view.h"
#include "logic/ui/ui_view.h"

namespace Hotfix::UI {

class SpineVoiceBtnView : public UIView {
public:
    // Attaches `go` and calls Init.
    explicit SpineVoiceBtnView(pelumo::SceneObject* go);
    ~SpineVoiceBtnView() override;

    void Init() override;
    void GetChild() override;

    void ClickVoiceBtn();
    void PlayVoice();
    void StopVoice();

    pelumo::Button* voiceBtn() const { return m_voiceBtn.get(); }
    SpineView* voiceSpine() const { return m_voiceSpine.get(); }
    std::function<void()> OnClickVoice;

private:
    pelumo::Ref<pelumo::Button> m_voiceBtn;
    std::unique_ptr<SpineView> m_voiceSpine;
    pelumo::Event<>::ListenerId m_clickId = 0;
};

}  // namespace Hotfix::UI
