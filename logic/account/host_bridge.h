// `HostBridge`: the app's side of the host application's bridge class. The sign-in controller
// makes one and calls the host's methods by name ("launchOtherApp" with a package identifier,
// "TryOneKey", "TlaunchOtherApp"). On the desktop there is no host application: every call is
// logged and answered as not done. `Deliver` carries a message from the host (the automation
// command `host-msg METHOD TEXT`) to the scene's `AndroidBridge`.
#pragma once

#include <string>
#include <vector>

namespace pelumo {
class Scene;
}

namespace Hotfix {

class HostBridge {
public:
    HostBridge() = default;

    // Calls the host's method `method`; false when no host took the call (always on the
    // desktop) or the method is not one the host offers (logged).
    bool Call(const std::string& method, const std::vector<std::string>& args = {});

    // Delivers `text` to method `method` ("TipJsonMsg" or "TipMsg") of the AndroidBridge in
    // `scene` (the run's scene when null). An error text, empty when it was delivered.
    static std::string Deliver(const std::string& method, const std::string& text,
                               pelumo::Scene* scene = nullptr);
};

}  // namespace Hotfix
