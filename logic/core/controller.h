// Controllers hold the logic of one screen or flow apart from its panels. `ControllerManager`
// creates one controller per class on first request, calls its Init, and keeps it for the whole
// process; a flow that leaves its screen resets the controller through Clear.
#pragma once

#include "logic/core/alive_guard.h"

namespace Hotfix::Manager {

class IController {
public:
    virtual ~IController() = default;
    virtual void Init() = 0;
};

class BaseController : public IController {
public:
    // Once, right after ControllerManager created the controller.
    void Init() override {}
    // Releases what the controller holds when its screen is left.
    virtual void Clear() {}

protected:
    // A ref to this controller (as its own class C) that reads null once it is destroyed.
    template <class C>
    Tool::AliveRef<C> SelfRef(C* self) const {
        return m_alive.Ref(self);
    }

private:
    Tool::AliveGuard m_alive;
};

}  // namespace Hotfix::Manager
