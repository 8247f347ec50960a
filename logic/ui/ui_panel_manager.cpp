#include "logic/ui/ui_panel_manager.h"

namespace Hotfix::Manager {

void UIPanelManager::Init() {
    ManagerBaseWithAttr::Init();
}

void UIPanelManager::Start() {
    ManagerBaseWithAttr::Start();
}

void UIPanelManager::OnApplicationQuit() {
    ManagerBaseWithAttr::OnApplicationQuit();
}

}  // namespace Hotfix::Manager
