// `ManagerBase<T>`: the base of every manager. T is the manager class itself; its one instance is
// made on the first read of `instance()` and lives for the whole process. Every lifecycle
// operation does nothing here; a manager overrides those it needs and calls the base first.
// Constructors only set defaults; work that needs other managers waits for Init or Start.
#pragma once

#include <memory>

#include "logic/core/i_manager.h"

namespace Hotfix::Manager {

template <class T>
class ManagerBase : public IManager {
public:
    // The single instance, created with T's parameterless constructor on first use.
    static T* instance() {
        if (!m_instance)
            m_instance = std::make_unique<T>();
        return m_instance.get();
    }

    void Init() override {}
    void Start() override {}
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
    void OnApplicationQuit() override {}

protected:
    static inline std::unique_ptr<T> m_instance;
};

}  // namespace Hotfix::Manager
