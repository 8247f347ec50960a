// Loading the engine's optional modules: shared libraries that hold a facility on a heavy
// third-party library (the web view on WebKitGTK, video decoding on FFmpeg), so a run maps them
// only once it uses that facility. A module sits beside the file that holds the engine (its
// shared library, or a program linked with the engine) or in the lib folder next to that file's
// folder, as in a build tree. Once loaded, a module stays for the rest of the process.
#pragma once

#include <string>

namespace pelumo {

// The address of `entry` in the module file `name` (e.g. "libpelumo-ffmpeg.so"), loading it
// if it is not loaded yet; null with `why_not` set when the module is missing, does not load or
// lacks the entry. Safe from any thread.
void* module_entry(const char* name, const char* entry, std::string& why_not);

}  // namespace pelumo
