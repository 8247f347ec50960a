#include "logic/account/host_bridge.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "logic/account/android_bridge.h"

namespace Hotfix {

namespace {

constexpr std::array<const char*, 3> kHostMethods{"launchOtherApp", "TryOneKey", "TlaunchOtherApp"};

}  // namespace

bool HostBridge::Call(const std::string& method, const std::vector<std::string>& args) {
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

std::string HostBridge::Deliver(const std::string& method, const std::string& text,
                                pelumo::Scene* scene) {
    if (!scene)
        scene = pelumo::Services::get().scene;
    if (!scene)
        scene = pelumo::Scene::current();
    if (!scene)
        return "no scene to deliver the host message to";
    AndroidBridge* bridge = AndroidBridge::Find(*scene);
    if (!bridge)
        return "no AndroidBridge in the scene";
    if (method == "TipJsonMsg")
        bridge->TipJsonMsg(text);
    else if (method == "TipMsg")
        bridge->TipMsg(text);
    else
        return "AndroidBridge has no method " + method;
    return {};
}

}  // namespace Hotfix
