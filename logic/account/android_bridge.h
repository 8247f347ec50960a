// `AndroidBridge`: the component that receives the host application's messages. The host names
// a scene object carrying it (configuration shared with the host) and a method: `TipJsonMsg`
// decodes one `AndroidMsg` and broadcasts it as event 10; `TipMsg` does nothing. A message that
// does not decode is logged and dropped. Delivered on the main thread between frames; the
// broadcast runs inside the delivery.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {
class Scene;
}

namespace Hotfix {

class AndroidBridge : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "AndroidBridge";
    std::string_view type_name() const override { return kTypeName; }

    void TipJsonMsg(const std::string& text);
    void TipMsg(const std::string& text);

    // Registers the component type for templates (once per process is enough).
    static void Register();
    // The first bridge in `scene` (inactive objects included), or null.
    static AndroidBridge* Find(const pelumo::Scene& scene);

    // A text element of the scene; never read or written.
    pelumo::Ref<pelumo::Component> strText;
};

}  // namespace Hotfix
