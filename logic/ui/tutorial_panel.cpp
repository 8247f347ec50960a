/*
 * Drives two independent hints: a tapping hand and click bursts. For the hand, a delayed action
 * leads to PlayHandAni, whose animation end calls OnEndHandPlay, which either taps again or
 * schedules the next series; StopPlayTipHand breaks the cycle. cacheDelaykey holds the pending
 * timer, or -1 for none, and cachePlayTimes counts the taps of the current series. Bursts pass
 * between playing and the free list m_cacheClickTfs, while m_bursts owns them throughout.
 */
#include "logic/ui/tutorial_panel.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "logic/core/time_manager.h"
#include "logic/media/audio_manager.h"

namespace Hotfix::UI {

namespace {

using Hotfix::Manager::TimeManager;

// The hints' sounds go to the audio service's interface-sound channel, cached.
void PlayCachedUISound(const std::string& name) {
    Hotfix::Manager::AudioManager::instance()->PlayUISound(name, true);
}

}  // namespace

TutorialPanel::TutorialPanel(std::string url)
    : UIPanel(std::move(url)), playUISound(&PlayCachedUISound) {}

TutorialPanel::~TutorialPanel() {
    // A pending delay action captures this and would run on a destroyed panel if it stayed
    // registered.
    if (TimeManager* time = TimeManager::existing(); time && cacheDelaykey >= 0)
        time->RemoveDelayAction(cacheDelaykey);
}

void TutorialPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    m_handTf = pelumo::Ref<pelumo::SceneObject>(root ? root->find("Hand") : nullptr);
    m_originClickTf = pelumo::Ref<pelumo::SceneObject>(root ? root->find("Click") : nullptr);
    // The original serves only as the source for copies, so it stays hidden.
    if (pelumo::SceneObject* click = m_originClickTf.get())
        click->set_active(false);
    m_handSpine = SpineView::CreateSpineFromTF(m_handTf.get(), "TipHand");
}

void TutorialPanel::Init() {
    UIPanel::Init();
    pelumo::SceneObject* root = transform();
    pelumo::Scene* scene = root ? root->scene() : nullptr;
    pelumo::SceneObject* cam = scene ? scene->find("UI/UICamera") : nullptr;
    m_curCam = pelumo::Ref<pelumo::Camera>(cam ? cam->get_component<pelumo::Camera>() : nullptr);
    if (pelumo::SceneObject* hand = m_handTf.get())
        hand->set_active(false);
}

void TutorialPanel::PlaySound(const std::string& name) {
    if (playUISound)
        playUISound(name);
}

void TutorialPanel::PlayTipHandAtUIPos(pelumo::SceneObject* postionTf, double delayTime) {
    // Stopping first removes an older timer; otherwise its key would be overwritten below and it
    // could no longer be cancelled.
    StopPlayTipHand();
    pelumo::Ref<pelumo::SceneObject> target(postionTf);
    cacheDelaykey = TimeManager::instance()->AddDelayAction(delayTime, [this, target] {
        pelumo::SceneObject* hand = m_handTf.get();
        // The target is tested when the timer fires, not when it is set; without one the hand taps
        // where it last stood.
        if (hand && target)
            hand->rect().set_world_position(target->rect().world_position());
        // The timer has fired, so its key is cleared before the taps start; a stale key would make
        // StopPlayTipHand remove an action that already ran.
        cacheDelaykey = -1;
        PlayHandAni();
    });
}

void TutorialPanel::StopPlayTipHand() {
    if (cacheDelaykey >= 0) {
        TimeManager::instance()->RemoveDelayAction(cacheDelaykey);
        cacheDelaykey = -1;
    }
    cachePlayTimes = 0;
    if (m_handSpine) {
        // Detached before StopAnimation, so that no end reported by the stop can count as a tap
        // and restart the hand.
        m_handSpine->OnPlayEnd = nullptr;
        m_handSpine->StopAnimation();
    }
    if (pelumo::SceneObject* hand = m_handTf.get())
        hand->set_active(false);
}

void TutorialPanel::PlayHandAni() {
    if (pelumo::SceneObject* hand = m_handTf.get())
        hand->set_active(true);
    if (!m_handSpine)
        return;
    m_handSpine->PlaySpineAnimation("idle3", false);
    PlaySound("handclick");
    m_handSpine->OnPlayEnd = [this](SpineView* v) { OnEndHandPlay(v); };
}

void TutorialPanel::OnEndHandPlay(SpineView*) {
    ++cachePlayTimes;
    // Counts 1 and 2 replay at once; at 3 the stop below resets the count to 0 and hides the hand
    // for the pause.
    if (cachePlayTimes < kTapsPerSeries) {
        PlayHandAni();
        return;
    }
    StopPlayTipHand();
    // Scheduled after the stop, which would otherwise cancel it. The next series taps at the same
    // place, because only PlayTipHandAtUIPos moves the hand.
    cacheDelaykey = TimeManager::instance()->AddDelayAction(kPauseSeconds, [this] {
        cacheDelaykey = -1;
        PlayHandAni();
    });
}

void TutorialPanel::ShowClickPos(pelumo::Vec2 screenPos) {
    pelumo::RectTransform* rect = layoutRect();
    if (!rect)
        return;
    const std::optional<pelumo::Vec2> local = rect->world_to_local(screenPos);
    if (!local)
        return;
    SpineView* burst = GetEmptySK();
    if (!burst)
        return;
    burst->transform()->rect().set_local_position(*local);
    burst->PlaySpineAnimation("click", false);
    PlaySound("clicksound");
    burst->OnPlayEnd = [this](SpineView* view) {
        view->OnPlayEnd = nullptr;
        view->SetActive(false);
        m_cacheClickTfs.push_back(view);
    };
}

SpineView* TutorialPanel::GetEmptySK() {
    if (!m_cacheClickTfs.empty()) {
        SpineView* burst = m_cacheClickTfs.front();
        // This drops only a plain pointer from the free list; m_bursts still owns the burst.
        m_cacheClickTfs.erase(m_cacheClickTfs.begin());
        burst->SetActive(true);
        return burst;
    }
    pelumo::SceneObject* origin = m_originClickTf.get();
    pelumo::SceneObject* root = transform();
    if (!origin || !root)
        return nullptr;
    pelumo::SceneObject* copy = pelumo::instantiate(*origin, root);
    if (!copy)
        return nullptr;
    copy->rect().reset_placement();
    // GetChild deactivated the original, so the copy is activated explicitly.
    copy->set_active(true);
    // Holding each SpineView by unique_ptr keeps its address fixed when the vector grows, which
    // the plain pointers in m_cacheClickTfs rely on.
    m_bursts.push_back(std::make_unique<SpineView>(copy));
    return m_bursts.back().get();
}

}  // namespace Hotfix::UI
