/*
 * Keeps an on/off state and mirrors it in the active flag of a checkmark object. Clicks and
 * set_is_on() lead to set_is_on_without_notify(), which stores the state and calls show(). Loading
 * fills the fields alone, so awake() calls show() to bring the checkmark in line.
 */
#include "engine/ui/toggle.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

void Toggle::set_is_on(bool on) {
    if (on_ == on)
        return;
    set_is_on_without_notify(on);
    // Runs after the state is stored, so a listener reading is_on() sees the new value.
    on_value_changed.invoke(on_);
}

void Toggle::set_is_on_without_notify(bool on) {
    on_ = on;
    show();
}

void Toggle::set_checkmark(SceneObject* object) {
    checkmark_ = object ? object->ref() : nullptr;
    show();
}

void Toggle::show() {
    if (SceneObject* c = checkmark_.get())
        c->set_active(on_);
}

void Toggle::awake() {
    Selectable::awake();
    show();
}

void Toggle::on_pointer_click(PointerEventData&) {
    if (!can_interact())
        return;
    set_is_on(!on_);
}

void Toggle::write(TemplateWriter& out) const {
    Selectable::write(out);
    out.set("isOn", on_);
    out.set_object("checkmark", checkmark_.get());
}

void Toggle::read(TemplateReader& in) {
    Selectable::read(in);
    in.get("isOn", on_);
    in.get_object("checkmark", [this](SceneObject* o) { checkmark_ = o ? o->ref() : nullptr; });
}

}  // namespace pelumo
