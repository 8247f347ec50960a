/*
 * Gives tests one call that forwards to the engine's keep_graphics_drivers_loaded().
 */
#include "driver_leaks.h"

#include "engine/render/graphics_driver_leaks.h"

namespace pelumo::testing {

void pin_graphics_drivers() { keep_graphics_drivers_loaded(); }

}  // namespace pelumo::testing
