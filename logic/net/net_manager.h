// `NetManager`: the client of the app's HTTP API. Its own work is added with its subsystem; for now
// it has the manager's base behaviour.
#pragma once

#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class NetManager : public ManagerBase<NetManager> {
public:
    NetManager() = default;
};

}  // namespace Hotfix::Manager
