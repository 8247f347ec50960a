// Registers the media components that templates carry (frame animation, auto-scroll) with the
// component registry. The engine library calls it when it loads; tests and tools that link the
// module directly call it themselves. Safe to call more than once.
#pragma once

#include "engine/scene/component_registry.h"

namespace pelumo {

void register_media_components(ComponentRegistry& registry = ComponentRegistry::global());

}  // namespace pelumo
