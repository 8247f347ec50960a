/*
 * Decodes JSON text from the host application and passes the message to the event listeners, and
 * lets templates create the component and callers look it up in a scene.
 */
#include "logic/account/android_bridge.h"

#include "engine/core/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "logic/account/android_msg.h"
#include "logic/core/event_manager.h"

namespace Hotfix {

void AndroidBridge::TipJsonMsg(const std::string& text) {
    pelumo::Log::error("TipJsonMSg" + text);
    std::string error;
    std::optional<AndroidMsg> msg = AndroidMsg::Parse(text, error);
    if (!msg) {
        pelumo::Log::error("host message dropped: not an AndroidMsg: " + error);
        return;
    }
    EventManager::Broadcast<AndroidMsg>(AndroidMsg::kEventId, *msg);
}

void AndroidBridge::TipMsg(const std::string&) {}

void AndroidBridge::Register() {
    pelumo::ComponentRegistry::global().add<AndroidBridge>(std::string(kTypeName));
}

// Roots are searched in the order the scene lists them and the first hit ends the search, so a
// bridge under the second root is returned only when the first root holds none.
AndroidBridge* AndroidBridge::Find(const pelumo::Scene& scene) {
    for (pelumo::SceneObject* root : scene.roots())
        if (AndroidBridge* bridge = root->get_component_in_children<AndroidBridge>(true))
            return bridge;
    return nullptr;
}

}  // namespace Hotfix
