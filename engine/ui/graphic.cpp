/*
 * Holds colour and hit setting, and marks the object changed when a different colour is set.
 */
#include "engine/ui/graphic.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

void Graphic::set_color(Color c) {
    if (color_ == c)
        return;
    color_ = c;
    changed();
}

void Graphic::changed() {
    // Before attachment there is no object to mark, so the value is just stored.
    if (attached())
        object().mark_changed();
}

void Graphic::write(TemplateWriter& out) const {
    out.set("color", color_);
    out.set("raycastTarget", raycast_);
}

void Graphic::read(TemplateReader& in) {
    in.get("color", color_);
    in.get("raycastTarget", raycast_);
}

}  // namespace pelumo
