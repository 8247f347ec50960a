// Mesa's OpenGL drivers keep a few allocations until the process ends and are unloaded before
// the leak checker of a sanitizer build runs, so their leaks look like ours. In such builds the
// app keeps the driver libraries loaded once a renderer exists and names them in the leak
// checker's suppressions; in other builds this does nothing.
#pragma once

namespace pelumo::app {

void keep_graphics_drivers_loaded();

}  // namespace pelumo::app
