/*
 * Shows one part of a chapter at a time and passes button clicks and the end of the countdown to
 * actions set from outside. GetChild looks up the parts and buttons, Init binds the clicks and
 * hides everything, and each part setter first hides all parts and then shows its own. The end
 * part also starts a timer, whose key is kept in m_countdownKey so that Destroy, the destructor or
 * a new end part can cancel it.
 */
#include "logic/study/chapter_panel.h"

#include "engine/core/log.h"
#include "logic/core/time_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/media/trigger_view.h"

namespace Hotfix::UI {

namespace {

// A missing root, child or component gives an empty ref instead of an error, so a prefab may lack
// some parts; users test get() before use.
template <class T>
pelumo::Ref<T> Component(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return pelumo::Ref<T>(o ? o->get_component<T>() : nullptr);
}

pelumo::Ref<pelumo::SceneObject> Object(pelumo::SceneObject* root, std::string_view path) {
    return pelumo::Ref<pelumo::SceneObject>(root ? root->find(path) : nullptr);
}

void ButtonActive(const pelumo::Ref<pelumo::Button>& b, bool on) {
    if (pelumo::Button* button = b.get())
        button->object().set_active(on);
}

}  // namespace

ChapterPanel::ChapterPanel(std::string url) : UIPanel(std::move(url)) {}

ChapterPanel::~ChapterPanel() {
    CancelCountdown();
}

void ChapterPanel::GetChild() {
    pelumo::SceneObject* root = transform();
    StartPart = Object(root, "Start");
    CoverPart = Object(root, "Cover");
    ContentPart = Object(root, "Content");
    EndPart = Object(root, "End");
    backbtn = Component<pelumo::Button>(root, "Back");
    forwardbtn = Component<pelumo::Button>(root, "Forward");
    ReturnBtn = Component<pelumo::Button>(root, "Return");
    countdownText = Component<pelumo::Text>(root, "End/Text");
    // Created only when the end part exists, which is why SetEndPartActive tests EndStars first.
    if (pelumo::SceneObject* end = EndPart.get())
        EndStars = SpineView::CreateSpineFromTF(end, "Stars");
}

void ChapterPanel::Init() {
    UIPanel::Init();
    auto self = SelfRef(this);
    auto bind = [&self](const pelumo::Ref<pelumo::Button>& b, void (ChapterPanel::*handler)()) {
        if (pelumo::Button* button = b.get()) {
            // Old listeners go first, so a second Init does not make one click fire twice. The
            // listener holds an alive ref, not `this`, and does nothing once the panel is gone.
            button->on_click.remove_all_listeners();
            button->on_click.add_listener([self, handler] {
                if (ChapterPanel* p = self.get())
                    (p->*handler)();
            });
        }
    };
    bind(backbtn, &ChapterPanel::OnClickBack);
    bind(forwardbtn, &ChapterPanel::OnClickForward);
    bind(ReturnBtn, &ChapterPanel::ClickRetrunBtn);
    SetBackBtnActive(false);
    SetForwardBtnActive(false);
    SetAllPartDisable();
}

void ChapterPanel::Destroy() {
    CancelCountdown();
    UIPanel::Destroy();
}

void ChapterPanel::SetBackBtnActive(bool active) {
    ButtonActive(backbtn, active);
}

void ChapterPanel::SetForwardBtnActive(bool active) {
    ButtonActive(forwardbtn, active);
}

void ChapterPanel::SetPart(const pelumo::Ref<pelumo::SceneObject>& part, bool on) {
    if (pelumo::SceneObject* o = part.get())
        o->set_active(on);
}

void ChapterPanel::SetAllPartDisable() {
    SetPart(StartPart, false);
    SetPart(CoverPart, false);
    SetPart(ContentPart, false);
    SetPart(EndPart, false);
}

void ChapterPanel::SetStartPartActive() {
    SetAllPartDisable();
    SetPart(StartPart, true);
}

void ChapterPanel::SetCoverPartActive() {
    SetAllPartDisable();
    SetPart(CoverPart, true);
}

void ChapterPanel::SetContentActive() {
    SetAllPartDisable();
    SetPart(ContentPart, true);
}

void ChapterPanel::SetEndPartActive(int resLv) {
    SetAllPartDisable();
    SetPart(EndPart, true);
    // One name serves both the animation and the sound: level 2 gives "star2". Without a loaded
    // skeleton neither is played.
    const std::string star = "star" + std::to_string(resLv);
    if (EndStars && EndStars->GetSkeleton()) {
        EndStars->PlaySpineAnimation(star, false);
        Manager::AudioManager::instance()->PlayUISound(star, false);
    }
    SetBackBtnActive(false);
    SetForwardBtnActive(false);
    // Only one key is stored, so a countdown still running must be removed before its key is
    // overwritten; otherwise it could no longer be cancelled.
    CancelCountdown();
    m_countdown = kCountdownSeconds;
    auto self = SelfRef(this);
    m_countdownKey = Manager::TimeManager::instance()->AddLoopStepAction(
        1.0, kCountdownSeconds,
        [self] {
            ChapterPanel* p = self.get();
            if (!p)
                return;
            // Lowered before it is written: starting from 10, the first tick shows 9.
            --p->m_countdown;
            if (pelumo::Text* t = p->countdownText.get())
                t->set_text(std::to_string(p->m_countdown) + kCountdownSuffix);
        },
        [self] {
            ChapterPanel* p = self.get();
            if (!p)
                return;
            // Cleared before the action runs, so a CancelCountdown reached from it does not try to
            // remove the timer that has just ended.
            p->m_countdownKey = -1;
            if (p->autoEnd) {
                // Called through a copy, because the action may destroy this panel and the autoEnd
                // member with it.
                HotCallback<> end = p->autoEnd;
                end();
            }
        });
}

// A negative key means no countdown is pending, which makes repeated calls harmless. The manager
// is tested for null because the destructor also comes through here.
void ChapterPanel::CancelCountdown() {
    if (m_countdownKey < 0)
        return;
    if (auto* timers = Manager::TimeManager::instance())
        timers->RemoveDelayAction(m_countdownKey);
    m_countdownKey = -1;
}

void ChapterPanel::OnClickBack() {
    if (backAction) {
        // The copy keeps the callable alive if leaving the chapter destroys the panel during the
        // call; the other two click handlers do the same.
        HotCallback<> action = backAction;
        action();
    }
}

void ChapterPanel::OnClickForward() {
    if (forwardAction) {
        HotCallback<> action = forwardAction;
        action();
    }
}

void ChapterPanel::ClickRetrunBtn() {
    if (returnAction) {
        HotCallback<> action = returnAction;
        action();
    }
}

}  // namespace Hotfix::UI
