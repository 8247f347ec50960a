#include "logic/startup/scene_load_manager.h"

namespace Hotfix::Manager {

void SceneLoadManager::Init() {
    ManagerBaseWithAttr::Init();
}

}  // namespace Hotfix::Manager
