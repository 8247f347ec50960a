// `AndroidBridge`: the engine component that receives the host application's messages. The host
// names a scene object carrying it (configuration shared with the host) and a method:
// `TipJsonMsg` hands the JSON text to the running logic (which decodes it and broadcasts it);
// `TipMsg` does nothing. Without a running logic a message is logged and dropped. Delivered on
// the main thread between frames.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {

class Scene;

class AndroidBridge : public Component {
public:
    static constexpr std::string_view kTypeName = "AndroidBridge";
    std::string_view type_name() const override { return kTypeName; }

    void TipJsonMsg(const std::string& text);
    void TipMsg(const std::string& text);

    // The first bridge in `scene` (inactive objects included), or null.
    static AndroidBridge* Find(const Scene& scene);
    // Delivers `text` to method `method` ("TipJsonMsg" or "TipMsg") of the scene's bridge. An
    // error text, empty when it was delivered.
    static std::string Deliver(Scene& scene, const std::string& method, const std::string& text);

    // A text element of the scene; never read or written.
    Ref<Component> strText;
};

}  // namespace pelumo
