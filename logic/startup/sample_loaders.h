// The two scene loaders of the sample scenes. `GameSceneLoad` ("GameScene") runs two timed tasks
// while the scene comes in (five half-second steps to 0.2, 0.4, 0.6, 0.8 and 1; four one-second
// steps to 0.3, 0.5, 0.8 and 1), so its bar reaches 100 % about four seconds after the scene, and
// opens `GamePanel`. `SampleSceneLoad` ("SampleScene") runs the first of these tasks and opens
// `LoginPanel`.
#pragma once

#include <string>

#include "logic/startup/scene_load.h"

namespace Hotfix {

// The tasks both loaders share: each report follows one wait of the routine host.
class SampleTimedLoad : public SceneLoad {
public:
    explicit SampleTimedLoad(std::string sceneName) : SceneLoad(std::move(sceneName)) {}

protected:
    void RegisterHalfSecondSteps();
    void RegisterOneSecondSteps();
};

class GameSceneLoad : public SampleTimedLoad {
public:
    explicit GameSceneLoad(std::string sceneName) : SampleTimedLoad(std::move(sceneName)) {}
    void RegisterAllLoadTask() override;
    void OnLoadFinish() override;
};

class SampleSceneLoad : public SampleTimedLoad {
public:
    explicit SampleSceneLoad(std::string sceneName) : SampleTimedLoad(std::move(sceneName)) {}
    void RegisterAllLoadTask() override;
    void OnLoadFinish() override;
};

}  // namespace Hotfix
