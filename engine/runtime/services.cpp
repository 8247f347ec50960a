#include "engine/runtime/services.h"

namespace pelumo {
namespace {
Services g_services;  // the run's registry of facilities, filled in by the app
}

Services& Services::get() { return g_services; }
void Services::install(const Services& services) { g_services = services; }
void Services::clear() { g_services = Services{}; }

}  // namespace pelumo
