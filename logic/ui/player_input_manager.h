// `PlayerInputManager`: the touch feedback. When the primary touch is released without having
// moved in that frame, the top panel (the tutorial overlay) shows its click effect there; after a
// feedback no other is shown for 0.3 seconds of real time, and a touch that moved is ignored.
#pragma once

#include "engine/input/input.h"
#include "logic/core/manager_base.h"
#include "logic/ui/click_feedback.h"

namespace Hotfix::Manager {

class PlayerInputManager : public ManagerBase<PlayerInputManager> {
public:
    PlayerInputManager() = default;

    void Update() override;

    float fastlockStep = 0.3f;  // not read: the lock time is fixed
    double lockframe = 0.0;     // real time of the last feedback
    bool bfastLock = false;
    float pressframe = 0.0f;  // not used

protected:
    // The primary touch of this frame, or null when the device has none.
    virtual const pelumo::Input* TouchInput() const;
    // The panel that shows the click effect, or null. The tutorial overlay is the panel
    // manager's top panel once it is loaded; until the overlay exists there is none.
    virtual UI::IClickFeedback* GetTopPanel() const;
};

}  // namespace Hotfix::Manager
