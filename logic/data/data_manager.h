// `DataManager`: the course data: requests and parses the class table at Start, keeps the progress
// records. Its own work is added with its subsystem; for now it has the manager's base behaviour.
#pragma once

#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class DataManager : public ManagerBase<DataManager> {
public:
    DataManager() = default;
    void Start() override;
};

}  // namespace Hotfix::Manager
