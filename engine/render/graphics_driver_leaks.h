// Mesa's OpenGL drivers keep a few allocations until the process ends and are unloaded before
// the leak checker of a sanitizer build runs, so their leaks look like ours. In such builds the
// caller keeps the driver libraries loaded once a renderer exists and names them in the leak
// checker's suppressions (compiled in here); in other builds this does nothing. Call it once a
// renderer exists. The same suppressions name the web view's libraries (GTK, GLib, WebKit,
// JavaScriptCore, fontconfig, D-Bus), whose caches live until the process ends.
#pragma once

namespace pelumo {

void keep_graphics_drivers_loaded();

}  // namespace pelumo
