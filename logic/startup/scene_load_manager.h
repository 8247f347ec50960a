// `SceneLoadManager`: the scene loaders: collects the classes tagged with SceneLoadAttribute and
// makes one loader per scene at Init. Its own work is added with its subsystem; for now it has the
// manager's base behaviour.
#pragma once

#include "logic/core/manager_base_with_attr.h"
#include "logic/startup/scene_load_attribute.h"

namespace Hotfix::Manager {

class SceneLoadManager : public ManagerBaseWithAttr<SceneLoadManager, Hotfix::SceneLoadAttribute> {
public:
    SceneLoadManager() = default;
    void Init() override;
};

}  // namespace Hotfix::Manager
