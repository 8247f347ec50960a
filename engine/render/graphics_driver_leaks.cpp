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
           "leak:libglapi\n";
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
        if (driver && kept.insert(path).second) {
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }
#endif
}

}  // namespace pelumo
