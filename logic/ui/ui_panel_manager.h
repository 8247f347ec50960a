// `UIPanelManager`: the panels: collects the classes tagged with UIAttribute, keeps the panel table
// and the four layer roots, opens the tutorial overlay at Start. Its own work is added with its
// subsystem; for now it has the manager's base behaviour.
#pragma once

#include "logic/core/manager_base_with_attr.h"
#include "logic/ui/ui_attribute.h"

namespace Hotfix::Manager {

class UIPanelManager : public ManagerBaseWithAttr<UIPanelManager, Hotfix::UI::UIAttribute> {
public:
    UIPanelManager() = default;
    void Init() override;
    void Start() override;
    void OnApplicationQuit() override;
};

}  // namespace Hotfix::Manager
