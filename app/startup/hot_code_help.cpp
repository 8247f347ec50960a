/*
 * Loads a code module and accepts it only when its entry function, its interface version and its
 * start function pass, in that order. Until then a local pointer owns the module, so an early
 * return lets it go and leaves `appdomain` as it was.
 */
#include "app/startup/hot_code_help.h"

#include <string>

namespace Tool {

bool HotCodeHelp::LoadHotCodeModule(const std::function<void()>& LoadedFinish,
                                    std::span<const std::byte> dll,
                                    std::span<const std::byte> signature,
                                    const std::string& public_key_hex, std::string& why) {
    std::shared_ptr<pelumo::CodeModule> module =
        pelumo::CodeModule::load(dll, signature, public_key_hex, why);
    if (!module)
        return false;
    auto entry_function = reinterpret_cast<pelumo::LogicModuleEntryFunction>(
        module->symbol(pelumo::kLogicModuleEntrySymbol));
    if (!entry_function) {
        why = std::string("the module has no entry function ") + pelumo::kLogicModuleEntrySymbol;
        return false;
    }
    const pelumo::LogicModuleEntry* entry = entry_function();
    // The version is compared before `start` is looked at, since the record can be relied on only
    // if both sides agree on its layout. A null record is reported as version "?".
    if (!entry || entry->interface_version != pelumo::kLogicInterfaceVersion) {
        why = "the module was built for interface version " +
              (entry ? std::to_string(entry->interface_version) : std::string("?")) +
              ", this app speaks version " + std::to_string(pelumo::kLogicInterfaceVersion);
        return false;
    }
    if (!entry->start) {
        why = "the module's entry has no start function";
        return false;
    }
    // Stored before the callback runs, because Launch's callback reads `appdomain` to start the
    // logic.
    appdomain = HotCodeDomain{std::move(module), entry};
    if (LoadedFinish)
        LoadedFinish();
    return true;
}

}  // namespace Tool
