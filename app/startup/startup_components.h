// Registers the start-up components (Launch, LocalLaunch, LocalAgreePanel, LocalTip,
// LocalReturn, DevConsole) with the component registry, so the first scene and the built-in
// templates can name them. Safe to call more than once.
#pragma once

#include "engine/scene/component_registry.h"

namespace pelumo::app {

void register_startup_components(ComponentRegistry& registry = ComponentRegistry::global());

}  // namespace pelumo::app
