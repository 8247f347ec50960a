// `Launch`: the start-up component of the first scene. It keeps itself across scene changes,
// creates the start screen and forwards the engine's frame calls to the hooks the logic installs
// once its bootstrap has run. The hooks are empty until then, and a frame call with an empty hook
// does nothing.
#pragma once

#include <functional>

class LocalLaunch;

class Launch {
public:
    static inline std::function<void()> OnUpdate;
    static inline std::function<void()> OnLateUpdate;
    static inline std::function<void()> OnFixedUpdate;
    static inline std::function<void()> OnApplicationQuitAction;
    // The start-screen component while the start screen exists (not owned), or null.
    static inline LocalLaunch* LocalLauncher = nullptr;
};
