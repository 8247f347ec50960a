/*
 * Ties clipping to the component's enabled state: enabling registers a clip on the object and
 * disabling takes it off again, so the two calls must stay paired.
 */
#include "engine/ui/mask.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

void Mask::set_show_graphic(bool on) {
    show_graphic_ = on;
    if (attached())
        object().mark_changed();
}

void Mask::on_enable() {
    object().add_clip();
    object().mark_changed();
}

void Mask::on_disable() {
    object().remove_clip();
    object().mark_changed();
}

void Mask::write(TemplateWriter& out) const {
    out.set("showGraphic", show_graphic_);
}
void Mask::read(TemplateReader& in) {
    in.get("showGraphic", show_graphic_);
}

}  // namespace pelumo
