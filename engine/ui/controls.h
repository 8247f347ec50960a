// Registers every control of the engine with the component registry under its type name, so
// templates can create them. Safe to call more than once; the engine library calls it when it
// loads, tests and tools that link the modules directly call it themselves.
#pragma once

#include "engine/scene/component_registry.h"

namespace pelumo {

void register_controls(ComponentRegistry& registry = ComponentRegistry::global());

}  // namespace pelumo
