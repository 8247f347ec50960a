/*
 * Turns a touch release into a click effect on the top panel, polled in Update. A pass first
 * serves the lock; only an unlocked pass reads the touch, checks its movement and asks the panel
 * to draw. bfastLock and lockframe carry the lock across frames.
 */
#include "logic/ui/player_input_manager.h"

#include "engine/core/frame_loop.h"
#include "engine/input/event_system.h"
#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::Manager {

namespace {
constexpr double kFeedbackLock = 0.3;            // seconds between two feedbacks
constexpr float kMaxTapMovementSquared = 0.01f;  // 0.1 pixels in the release frame
}  // namespace

void PlayerInputManager::Update() {
    ManagerBase::Update();
    if (bfastLock) {
        // The frame that clears the lock also returns, so a release in that same frame shows
        // nothing.
        if (pelumo::Time::realtime() - lockframe > kFeedbackLock)
            bfastLock = false;
        return;
    }
    const pelumo::Input* touch = TouchInput();
    if (!touch || !touch->pointer_released_this_frame())
        return;
    const pelumo::Vec2 d = touch->pointer_delta();
    // Squared lengths are compared: a delta of (0.06, 0.06) gives 0.0072 and passes, (0.1, 0.1)
    // gives 0.02 and is ignored.
    if (d.x * d.x + d.y * d.y > kMaxTapMovementSquared)
        return;
    if (UI::IClickFeedback* top = GetTopPanel()) {
        top->ShowClickPos(touch->pointer_position());
        lockframe = pelumo::Time::realtime();
    }
    bfastLock = true;
}

const pelumo::Input* PlayerInputManager::TouchInput() const {
    pelumo::EventSystem* events = pelumo::EventSystem::current();
    return events ? &events->input() : nullptr;
}

UI::IClickFeedback* PlayerInputManager::GetTopPanel() const {
    UIPanelManager* panels = UIPanelManager::instance();
    return panels ? dynamic_cast<UI::IClickFeedback*>(panels->GetTopPanel()) : nullptr;
}

}  // namespace Hotfix::Manager
