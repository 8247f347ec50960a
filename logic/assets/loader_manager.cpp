#include "logic/assets/loader_manager.h"

namespace Hotfix::Manager {

void LoaderManager::Update() {
    ManagerBase::Update();
}

}  // namespace Hotfix::Manager
