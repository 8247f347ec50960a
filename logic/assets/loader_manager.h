// `LoaderManager`: the batch loader: advances the pending asset-load groups each frame. Its own
// work is added with its subsystem; for now it has the manager's base behaviour.
#pragma once

#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class LoaderManager : public ManagerBase<LoaderManager> {
public:
    LoaderManager() = default;
    void Update() override;
};

}  // namespace Hotfix::Manager
