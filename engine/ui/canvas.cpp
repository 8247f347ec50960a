/*
 * Puts a canvas on its scene's list with a sort order while it is enabled, and stores canvas and
 * camera settings in templates. Whether it fills the window is decided on enabling, by a walk up
 * its parents.
 */
#include "engine/ui/canvas.h"

#include "engine/scene/scene.h"
#include "engine/scene/template.h"

namespace pelumo {

void Camera::write(TemplateWriter& out) const {
    out.set("clearColor", clear_color);
    out.set("depth", depth);
}

void Camera::read(TemplateReader& in) {
    in.get("clearColor", clear_color);
    in.get("depth", depth);
}

bool Canvas::top_level() const {
    // Starts at the parent, so the canvas never finds itself; a disabled canvas above does not
    // count.
    for (SceneObject* o = object().parent(); o; o = o->parent()) {
        if (Canvas* c = o->get_component<Canvas>(); c && c->enabled())
            return false;
    }
    return true;
}

Camera* Canvas::camera() const {
    return camera_.get();
}

void Canvas::set_sort_order(int order) {
    sort_order_ = order;
    // An inactive canvas just keeps the number, and on_enable() registers with it later.
    if (active_and_enabled())
        object().scene()->register_canvas(&object(), sort_order_);
}

void Canvas::on_enable() {
    rect().set_screen_root(top_level());
    object().scene()->register_canvas(&object(), sort_order_);
    object().mark_changed();
}

void Canvas::on_disable() {
    rect().set_screen_root(false);
    if (Scene* s = object().scene())
        s->unregister_canvas(&object());
}

void Canvas::write(TemplateWriter& out) const {
    out.set("sortOrder", sort_order_);
    if (Camera* c = camera_.get())
        out.set_object("camera", &c->object());
}

void Canvas::read(TemplateReader& in) {
    in.get("sortOrder", sort_order_);
    // A null object or one without a Camera leaves the reference empty.
    in.get_object("camera", [this](SceneObject* o) {
        camera_ = Ref<Camera>(o ? o->get_component<Camera>() : nullptr);
    });
}

}  // namespace pelumo
