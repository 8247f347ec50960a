#include "logic/ui/ui_view_manager.h"

namespace Hotfix::Manager {

void UIViewManager::Init() {
    ManagerBase::Init();
}

void UIViewManager::Update() {
    ManagerBase::Update();
}

void UIViewManager::LateUpdate() {
    ManagerBase::LateUpdate();
}

void UIViewManager::FixedUpdate() {
    ManagerBase::FixedUpdate();
}

}  // namespace Hotfix::Manager
