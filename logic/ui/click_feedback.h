// What the touch feedback asks of the top panel (the tutorial overlay): show the click effect at
// a window position.
#pragma once

#include "engine/core/geometry.h"

namespace Hotfix::UI {

class IClickFeedback {
public:
    virtual ~IClickFeedback() = default;
    virtual void ShowClickPos(pelumo::Vec2 windowPosition) = 0;
};

}  // namespace Hotfix::UI
