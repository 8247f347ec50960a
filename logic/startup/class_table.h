// The module's class table: every class of the logic that the bootstrap looks at, in
// declaration order, with its direct base and its tags. The managers are declared alphabetically
// in Hotfix::Manager, so discovery finds them in that order. A panel or a scene loader joins by
// adding its line here, e.g.
//   Types::Tagged<LogoPanel>("LogoPanel", "Hotfix.UI.LogoPanel", nullptr,
//                            {std::make_shared<UI::UIAttribute>("Logo")}),
#pragma once

#include "logic/startup/manager_discovery.h"

namespace Hotfix {

const ClassList& ModuleClasses();

}  // namespace Hotfix
