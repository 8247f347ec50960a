/*
 * Turns the registered classes into a map of ready loaders, which lookups by scene name then read.
 * A registration that yields no loader is logged and skipped, so it costs only its own scene.
 */
#include "logic/startup/scene_load_manager.h"

#include "engine/core/log.h"

namespace Hotfix::Manager {

void SceneLoadManager::Init() {
    ManagerBaseWithAttr::Init();
    m_sceneLoadDic.clear();
    for (const auto& [scene, registration] : m_atrributeDataDic) {
        std::unique_ptr<SceneLoad> loader;
        try {
            loader = CreateInstance<SceneLoad>(scene);
        } catch (const std::exception& e) {
            pelumo::Log::error("[SceneLoadManager] the loader of scene(" + scene +
                               ") cannot be made: " + e.what());
            continue;
        }
        if (!loader) {
            pelumo::Log::error("[SceneLoadManager] the class registered for scene(" + scene +
                               ") is not a scene loader");
            continue;
        }
        // Prepared before it enters the map, so a lookup never returns a loader whose tasks are
        // still unregistered.
        loader->Prepare();
        m_sceneLoadDic[scene] = std::move(loader);
    }
}

void SceneLoadManager::LoadScene(const std::string& scene) {
    if (SceneLoad* loader = GetSceneLoad(scene))
        loader->Start();
}

SceneLoad* SceneLoadManager::GetSceneLoad(const std::string& scene) {
    auto it = m_sceneLoadDic.find(scene);
    if (it == m_sceneLoadDic.end()) {
        pelumo::Log::error("[SceneLoadManager] Cannot found scene(" + scene + ") loader");
        return nullptr;
    }
    // The map keeps ownership; another Init clears it and ends the life of this pointer.
    return it->second.get();
}

}  // namespace Hotfix::Manager
