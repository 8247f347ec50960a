// Tests that draw call pin_graphics_drivers() once a renderer exists, so the leak checker of the
// sanitizer build can tell Mesa's own leaks from ours (see engine/render/graphics_driver_leaks.h).
#pragma once

namespace pelumo::testing {

void pin_graphics_drivers();

}  // namespace pelumo::testing
