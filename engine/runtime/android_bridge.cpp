/*
 * Routes a host message to the first bridge found under the scene's roots, then through the
 * installed services to the logic's JSON hook. The returned error text covers only a missing
 * bridge or an unknown method, so a message that no logic takes still returns empty.
 */
#include "engine/runtime/android_bridge.h"

#include "engine/core/log.h"
#include "engine/runtime/logic_host.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace pelumo {

void AndroidBridge::TipJsonMsg(const std::string& text) {
    Log::error("TipJsonMSg" + text);
    LogicHost* host = Services::get().host;
    // A host can exist without a JSON hook, as after LogicHost::close(), so both are tested.
    if (!host || !host->deliver_host_json_message(text))
        Log::warn("host message dropped: the logic is not running");
}

void AndroidBridge::TipMsg(const std::string&) {}

AndroidBridge* AndroidBridge::Find(const Scene& scene) {
    for (SceneObject* root : scene.roots())
        if (AndroidBridge* bridge = root->get_component_in_children<AndroidBridge>(true))
            return bridge;
    return nullptr;
}

std::string AndroidBridge::Deliver(Scene& scene, const std::string& method,
                                   const std::string& text) {
    AndroidBridge* bridge = Find(scene);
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

}  // namespace pelumo
