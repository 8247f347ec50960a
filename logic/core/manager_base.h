// `ManagerBase<T>`: the base of every manager. T is the manager class itself; its one instance
// belongs to the run's `LogicContext`, made on the first read of `instance()` and destroyed with
// the context. Every lifecycle operation does nothing here; a manager overrides those it needs
// and calls the base first. Constructors only set defaults; work that needs other managers waits
// for Init or Start.
#pragma once

#include "logic/core/i_manager.h"
#include "logic/core/logic_context.h"

namespace Hotfix::Manager {

template <class T>
class ManagerBase : public IManager {
public:
    // The run's instance, created with T's parameterless constructor on first use. Reading it
    // with no logic running stops the program with a log line.
    static T* instance() { return LogicContext::Require(typeid(T).name()).Get<T>(); }
    // The run's instance if there is a run and it was made; makes nothing. For code that may run
    // while the logic closes (destructors).
    static T* existing() {
        LogicContext* context = LogicContext::current();
        return context ? context->Peek<T>() : nullptr;
    }

    void Init() override {}
    void Start() override {}
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
    void OnApplicationQuit() override {}
};

}  // namespace Hotfix::Manager
