/*
 * Ties the name of each start-up component to its C++ type, so that scenes and templates can
 * create it from text.
 */
#include "app/startup/startup_components.h"

#include "app/startup/dev_console.h"
#include "app/startup/launch.h"
#include "app/startup/local_agree_panel.h"
#include "app/startup/local_launch.h"
#include "app/startup/local_return.h"
#include "app/startup/local_tip.h"
#include "app/startup/local_web_panel.h"
#include "engine/runtime/android_bridge.h"

namespace pelumo::app {

// Each type goes in under its own `kTypeName`, and a template has to use exactly that spelling. A
// new start-up component needs a line here before a template can name it.
void register_startup_components(ComponentRegistry& registry) {
    registry.add<Launch>(std::string(Launch::kTypeName));
    registry.add<LocalLaunch>(std::string(LocalLaunch::kTypeName));
    registry.add<LocalAgreePanel>(std::string(LocalAgreePanel::kTypeName));
    registry.add<LocalTip>(std::string(LocalTip::kTypeName));
    registry.add<LocalReturn>(std::string(LocalReturn::kTypeName));
    registry.add<LocalWebPanel>(std::string(LocalWebPanel::kTypeName));
    registry.add<LocalWebClosePanel>(std::string(LocalWebClosePanel::kTypeName));
    registry.add<DevConsole>(std::string(DevConsole::kTypeName));
    // The host's messages arrive at the bridge object of the first scene.
    registry.add<AndroidBridge>(std::string(AndroidBridge::kTypeName));
}

}  // namespace pelumo::app
