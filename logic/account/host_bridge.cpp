/*
 * Stands in for the host application's methods on a platform without one: a call is written to the
 * log as text and refused.
 */
#include "logic/account/host_bridge.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"

namespace Hotfix {

namespace {

constexpr std::array<const char*, 3> kHostMethods{"launchOtherApp", "TryOneKey", "TlaunchOtherApp"};

}  // namespace

bool HostBridge::Call(const std::string& method, const std::vector<std::string>& args) {
    // Builds the log text: method `m` with arguments `a` and `b` reads `HostBridge.m(a, b)`.
    // Unknown names are logged as errors, known ones as information, and both return false.
    std::string call = "HostBridge." + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
    call += ")";
    if (std::find(kHostMethods.begin(), kHostMethods.end(), method) == kHostMethods.end()) {
        pelumo::Log::error(call + ": the host offers no such method");
        return false;
    }
    pelumo::Log::info(call + ": no host application on this platform");
    return false;
}

}  // namespace Hotfix
