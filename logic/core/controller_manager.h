// `ControllerManager`: the registry of controllers. GetController<T>() gives the one T of the
// process, created with T's parameterless constructor and initialised (Init) before anyone gets
// it. Each class has its own instance: asking for a derived controller never returns its base.
//
//   auto* login = ControllerManager::instance()->GetController<LoginCtrl>();
#pragma once

#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "logic/core/controller.h"
#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

class ControllerManager : public ManagerBase<ControllerManager> {
public:
    ControllerManager() = default;

    template <class T>
    T* GetController() {
        static_assert(std::is_base_of_v<BaseController, T>,
                      "controllers derive from BaseController");
        const std::type_index key(typeid(T));
        if (auto it = activeHallControllerDic.find(key); it != activeHallControllerDic.end())
            return static_cast<T*>(it->second.get());
        auto controller = std::make_unique<T>();
        controller->Init();
        T* raw = controller.get();
        activeHallControllerDic.emplace(key, std::move(controller));
        return raw;
    }

    void Start() override;

private:
    // Controller class to its one instance; entries are never removed.
    std::map<std::type_index, std::unique_ptr<BaseController>> activeHallControllerDic;
};

}  // namespace Hotfix::Manager
