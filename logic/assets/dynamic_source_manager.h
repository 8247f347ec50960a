// `DynamicSourceManager`: the cache of loaded assets, keyed by the loaded object's name. Its own
// work is added with its subsystem; for now it has the manager's base behaviour.
#pragma once

#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class DynamicSourceManager : public ManagerBase<DynamicSourceManager> {
public:
    DynamicSourceManager() = default;
};

}  // namespace Hotfix::Manager
