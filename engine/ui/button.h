// Button: a click (pointer down and up on it, without a drag in between) calls its listeners,
// only while it can be interacted with.
#pragma once

#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace pelumo {

class Button : public Selectable, public PointerClickHandler {
public:
    static constexpr std::string_view kTypeName = "Button";
    std::string_view type_name() const override { return kTypeName; }

    Event<> on_click;

    void on_pointer_click(PointerEventData& e) override;
};

}  // namespace pelumo
