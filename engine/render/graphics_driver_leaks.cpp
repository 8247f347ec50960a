/*
 * Names the libraries whose leaks the leak checker should pass over, and pins the loaded driver
 * libraries so that those names can still be matched at exit. Both parts exist only in builds with
 * PELUMO_SANITIZE; elsewhere the function has an empty body.
 */
#include "engine/render/graphics_driver_leaks.h"

#ifdef PELUMO_SANITIZE
#include <dlfcn.h>

#include <fstream>
#include <set>
#include <string>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libglapi\n"
           // The web view's libraries keep caches and singletons until the process ends
           // (font configuration, JavaScriptCore's heap, the D-Bus connection, GLib's types).
           "leak:libfontconfig\n"
           "leak:libjavascriptcoregtk\n"
           "leak:libwebkit2gtk\n"
           "leak:libdbus-1\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n";
}
#endif

namespace pelumo {

void keep_graphics_drivers_loaded() {
#ifdef PELUMO_SANITIZE
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> kept;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const bool driver = path.find("_dri.so") != std::string::npos ||
                            path.find("libgallium") != std::string::npos ||
                            path.find("libLLVM") != std::string::npos ||
                            path.find("_mesa") != std::string::npos ||
                            path.find("libglapi") != std::string::npos;
        // A library is mapped in several pieces, so its path turns up on several lines; the set
        // lets each path through once. RTLD_NOLOAD loads nothing new, and RTLD_NODELETE keeps the
        // library mapped even after its last user closes it.
        if (driver && kept.insert(path).second) {
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }
#endif
}

}  // namespace pelumo
