/*
 * Ties a voice button to its animation: taps go out through OnClickVoice, and the owner answers
 * with PlayVoice or StopVoice.
 */
#include "logic/media/spine_voice_btn_view.h"

namespace Hotfix::UI {

SpineVoiceBtnView::SpineVoiceBtnView(pelumo::SceneObject* go) : UIView(go) {
    Init();
}

// Takes the click listener off if the button is still there; the animation view cleans up after
// itself.
SpineVoiceBtnView::~SpineVoiceBtnView() {
    if (pelumo::Button* b = m_voiceBtn.get())
        b->on_click.remove_listener(m_clickId);
}

void SpineVoiceBtnView::Init() {
    UIView::Init();
    // Filled by GetChild, which therefore has to run before this point; without a button no
    // listener is added and the view still works for the animation.
    pelumo::Button* button = m_voiceBtn.get();
    if (!button)
        return;
    auto self = SelfRef(this);
    m_clickId = button->on_click.add_listener([self] {
        if (SpineVoiceBtnView* view = self.get())
            view->ClickVoiceBtn();
    });
}

void SpineVoiceBtnView::GetChild() {
    pelumo::SceneObject* go = transform();
    pelumo::SceneObject* btn = go ? go->find("VoiceBtn") : nullptr;
    m_voiceBtn = pelumo::Ref<pelumo::Button>(btn ? btn->get_component<pelumo::Button>() : nullptr);
    m_voiceSpine = SpineView::CreateSpineFromTF(go, "VoiceAni");
}

void SpineVoiceBtnView::ClickVoiceBtn() {
    if (auto click = OnClickVoice)
        click();
}

void SpineVoiceBtnView::PlayVoice() {
    Show();
    if (pelumo::Button* b = m_voiceBtn.get())
        b->object().set_active(false);
    if (m_voiceSpine)
        m_voiceSpine->PlaySpineAnimation("play", true);
}

void SpineVoiceBtnView::StopVoice() {
    if (pelumo::Button* b = m_voiceBtn.get())
        b->object().set_active(true);
    // Queued rather than set, so the "play" loop finishes its round first.
    if (m_voiceSpine)
        m_voiceSpine->AddSpineAnimation("stop", true);
    Show();
}

}  // namespace Hotfix::UI
