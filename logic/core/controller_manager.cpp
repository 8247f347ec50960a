/*
 * Start adds nothing to the base manager's own start; controllers appear only on request.
 */
#include "logic/core/controller_manager.h"

namespace Hotfix::Manager {

void ControllerManager::Start() {
    ManagerBase::Start();
}

}  // namespace Hotfix::Manager
