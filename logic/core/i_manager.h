// `IManager`: the lifecycle every manager of the logic is driven through, by the bootstrap
// (Init, Start) and then by the engine's frame loop (Update, LateUpdate, FixedUpdate).
#pragma once

namespace Hotfix::Manager {

class IManager {
public:
    virtual ~IManager() = default;
    // Once, after every manager was found and every tagged class registered.
    virtual void Init() = 0;
    // Once, after every Init and after the frame hooks are installed.
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void LateUpdate() = 0;
    virtual void FixedUpdate() = 0;
    // Declared for the application's quit; the bootstrap's quit hook does not call it.
    virtual void OnApplicationQuit() = 0;
};

}  // namespace Hotfix::Manager
