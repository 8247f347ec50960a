// `Tool::HotCodeHelp`: the loaded code module of the run (its `appdomain`: the module loaded from
// verified bytes, and its entry record). `LoadHotCodeModule` checks the module's signature
// against the configured key, loads it from memory, looks up its one entry function and checks
// its interface version; any failure is reported with its cause and nothing is kept. The module
// stays loaded until the program lets go of it, after the logic it made has been destroyed.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/platform/code_module.h"
#include "engine/runtime/logic_module.h"

namespace Tool {

struct HotCodeDomain {
    std::shared_ptr<pelumo::CodeModule> module;
    const pelumo::LogicModuleEntry* entry = nullptr;
};

class HotCodeHelp {
public:
    // Loads `dll` signed by `signature`; on success stores the domain and calls `LoadedFinish`,
    // else returns false with the reason in `why`.
    bool LoadHotCodeModule(const std::function<void()>& LoadedFinish,
                           std::span<const std::byte> dll, std::span<const std::byte> signature,
                           const std::string& public_key_hex, std::string& why);
    // Lets go of the module (the domain's last owner unloads it).
    void Dispose() { appdomain = {}; }

    HotCodeDomain appdomain;
};

}  // namespace Tool
