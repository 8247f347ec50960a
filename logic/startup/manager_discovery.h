// Finding the managers among the module's classes and offering every class to the tag
// collectors. A class is a manager when it derives directly from a closed ManagerBase<T> (its
// base's full name contains ".ManagerBase`"); a tag collector when it derives directly from a
// closed ManagerBaseWithAttr<T, TAttr> (".ManagerBaseWithAttr`"). A class derived from a
// manager is not a manager. Each class is examined inside its own guard: an error is logged and
// the next class is examined.
#pragma once

#include <vector>

#include "logic/core/i_manager.h"
#include "logic/core/manager_base_with_attr.h"
#include "logic/core/type_info.h"

namespace Hotfix {

using ClassList = std::vector<Manager::Type>;

struct DiscoveredManagers {
    std::vector<Manager::IManager*> managers;      // in discovery order
    std::vector<Manager::IAttribute*> collectors;  // the tag collectors among them, same order
};

// The classes without repeats, each at its first place.
ClassList RemoveDuplicateClasses(const ClassList& classes);

// Reads `instance` of every manager found (which creates it) and writes "加载管理器-" + its
// full name for each.
DiscoveredManagers DiscoverManagers(const ClassList& classes);

// Offers each class, in order, to every collector, in order. Errors are not caught.
void RegisterTaggedClasses(const ClassList& classes,
                           const std::vector<Manager::IAttribute*>& collectors);

}  // namespace Hotfix
