// Mesa's OpenGL drivers keep a few allocations until the process ends and are unloaded before
// the leak checker runs, so their leaks cannot be told apart from ours. Tests that draw call
// pin_graphics_drivers() once a renderer exists: the driver libraries then stay loaded, and the
// leak checker's suppressions (driver_leaks.cpp) name them.
#pragma once

namespace pelumo::testing {

void pin_graphics_drivers();

}  // namespace pelumo::testing
