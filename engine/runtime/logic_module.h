// The calling convention between the program and the logic when the logic comes as a separately
// built code module: the module exports one C function, `pelumo_logic_module`, that returns its
// entry record. The program checks the record's interface version against its own before it
// calls anything else; a module built against another version of this record, of
// `LogicInstance` or of `LogicHost` is refused.
#pragma once

#include <cstdint>

#include "engine/runtime/logic_host.h"

namespace pelumo {

// Raise whenever this record, `LogicInstance`, `LogicHooks` or `LogicHost` change shape.
inline constexpr std::uint32_t kLogicInterfaceVersion = 1;
inline constexpr const char* kLogicModuleEntrySymbol = "pelumo_logic_module";

struct LogicModuleEntry {
    std::uint32_t interface_version;
    // Makes the module's logic for one run and starts it (the bootstrap with `isHotfix` true);
    // the caller owns the result and destroys it before the module is unloaded.
    LogicInstance* (*start)(bool isHotfix);
};

using LogicModuleEntryFunction = const LogicModuleEntry* (*)();

}  // namespace pelumo
