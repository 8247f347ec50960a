// `HostBridge`: the app's side of the host application's bridge class. The sign-in controller
// makes one and calls the host's methods by name ("launchOtherApp" with a package identifier,
// "TryOneKey", "TlaunchOtherApp"). On the desktop there is no host application: every call is
// logged and answered as not done. Messages from the host arrive through the engine's
// `AndroidBridge` and `AndroidMsg::Receive`.
#pragma once

#include <string>
#include <vector>

namespace Hotfix {

class HostBridge {
public:
    HostBridge() = default;

    // Calls the host's method `method`; false when no host took the call (always on the
    // desktop) or the method is not one the host offers (logged).
    bool Call(const std::string& method, const std::vector<std::string>& args = {});
};

}  // namespace Hotfix
