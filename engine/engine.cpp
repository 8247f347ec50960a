// libpelumo-engine: the facilities are linked in whole from their modules; this file only gives
// the shared library a translation unit of its own.
namespace pelumo {
const char* engine_name() { return "pelumo-engine"; }
}  // namespace pelumo
