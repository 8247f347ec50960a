// `SceneLoadManager`: the scene loaders. It collects the classes tagged with SceneLoadAttribute
// and makes one loader per scene name at Init, kept for the whole run; LoadScene starts the
// loader of a scene by its name.
//
//   Hotfix::Manager::SceneLoadManager::instance()->LoadScene(GlobalDefine::GAME_SCENE_NAME);
#pragma once

#include <map>
#include <memory>
#include <string>

#include "logic/core/manager_base_with_attr.h"
#include "logic/startup/scene_load.h"
#include "logic/startup/scene_load_attribute.h"

namespace Hotfix::Manager {

class SceneLoadManager : public ManagerBaseWithAttr<SceneLoadManager, Hotfix::SceneLoadAttribute> {
public:
    SceneLoadManager() = default;
    void Init() override;

    // Starts the loader of `scene`; an unknown name is logged and changes nothing.
    void LoadScene(const std::string& scene);
    // The loader of `scene`, or null (logged).
    SceneLoad* GetSceneLoad(const std::string& scene);

    std::map<std::string, std::unique_ptr<SceneLoad>> m_sceneLoadDic;
};

}  // namespace Hotfix::Manager
