// `UIViewManager`: the live views: per-frame calls to the visible views and deferred destruction.
// Its own work is added with its subsystem; for now it has the manager's base behaviour.
#pragma once

#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class UIViewManager : public ManagerBase<UIViewManager> {
public:
    UIViewManager() = default;
    void Init() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
};

}  // namespace Hotfix::Manager
