// A tiny stand-in for the logic's code module: the same entry function, with the interface
// version the build gives it, and a start that makes an instance which counts itself.
#include "engine/runtime/logic_module.h"

#ifndef PROBE_INTERFACE_VERSION
#define PROBE_INTERFACE_VERSION pelumo::kLogicInterfaceVersion
#endif

namespace {

int g_alive = 0;

struct ProbeInstance : pelumo::LogicInstance {
    ProbeInstance() { ++g_alive; }
    ~ProbeInstance() override { --g_alive; }
};

pelumo::LogicInstance* StartProbe(bool isHotfix) {
    return isHotfix ? new ProbeInstance() : nullptr;
}

const pelumo::LogicModuleEntry kEntry{PROBE_INTERFACE_VERSION, &StartProbe};

}  // namespace

extern "C" __attribute__((visibility("default"))) const pelumo::LogicModuleEntry*
pelumo_logic_module() {
    return &kEntry;
}

extern "C" __attribute__((visibility("default"))) int probe_alive() {
    return g_alive;
}
