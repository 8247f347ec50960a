#include "logic/data/data_manager.h"

namespace Hotfix::Manager {

void DataManager::Start() {
    ManagerBase::Start();
}

}  // namespace Hotfix::Manager
