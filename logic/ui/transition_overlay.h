// What the screen helpers ask of the transition curtain panel ("TransitionPanel"): close over the
// screen, then call back once it is fully covered; open again, then call back once it is gone.
#pragma once

#include "logic/core/hot_callback.h"

namespace Hotfix::UI {

class ITransitionOverlay {
public:
    virtual ~ITransitionOverlay() = default;
    // Stores `closeEnd` and starts the closing animation.
    virtual void StartClose(HotCallback<> closeEnd) = 0;
    // Stores `openEnd` and starts the opening animation.
    virtual void StartOpen(HotCallback<> openEnd) = 0;
};

}  // namespace Hotfix::UI
