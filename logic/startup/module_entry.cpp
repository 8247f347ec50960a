// The entry of the logic when it is built as a code module: the one exported function that the
// program looks up after loading the module. Compiled into the module only.
#include "engine/runtime/logic_module.h"
#include "logic/startup/hotfix_launch.h"

namespace {

pelumo::LogicInstance* StartModule(bool isHotfix) {
    return Hotfix::HotfixLaunch::Start(isHotfix).release();
}

const pelumo::LogicModuleEntry kEntry{pelumo::kLogicInterfaceVersion, &StartModule};

}  // namespace

extern "C" __attribute__((visibility("default"))) const pelumo::LogicModuleEntry*
pelumo_logic_module() {
    return &kEntry;
}
