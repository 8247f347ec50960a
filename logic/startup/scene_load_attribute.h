// The scene-loader tag: `SceneLoadAttribute` registers a scene loader class with the scene-load
// manager under the name of the scene it loads.
#pragma once

#include <string>

#include "logic/core/manager_attribute.h"

namespace Hotfix {

class SceneLoadAttribute : public Hotfix::Manager::ManagerAttribute {
public:
    explicit SceneLoadAttribute(std::string sceneName) : ManagerAttribute(std::move(sceneName)) {}
};

}  // namespace Hotfix
