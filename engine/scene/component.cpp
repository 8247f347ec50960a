/*
 * Derives one live state from the component's own flags, its object and its scene, and reports
 * each flip to the scene before the matching callback runs. Destruction is only requested here;
 * the scene carries it out.
 */
#include "engine/scene/component.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace pelumo {

Component::~Component() {
    token_->alive = false;
}

RectTransform& Component::rect() const {
    return object_->rect();
}

void Component::set_enabled(bool on) {
    if (enabled_ == on)
        return;
    enabled_ = on;
    refresh_live();
    if (object_)
        object_->mark_changed();
}

void Component::refresh_live() {
    const bool want = enabled_ && awoken_ && !destroyed_ && object_ && object_->scene_ &&
                      object_->active_in_hierarchy_;
    if (want == live_enabled_)
        return;
    // Stored before the callbacks, so a nested call that wants the same state returns early
    // instead of repeating them.
    live_enabled_ = want;
    Scene& scene = *object_->scene_;
    if (want) {
        scene.component_enabled(*this);
        on_enable();
    } else {
        scene.component_disabled(*this);
        on_disable();
    }
}

void Component::mark_changed() {
    if (object_)
        object_->mark_changed();
}

void Component::destroy() {
    if (destroyed_ || destroy_marked_)
        return;
    // Set before scheduling, so a repeated call cannot queue the component twice.
    destroy_marked_ = true;
    if (object_ && object_->scene_)
        object_->scene_->schedule_destroy(*this);
}

void Component::write(TemplateWriter&) const {}
void Component::read(TemplateReader&) {}

}  // namespace pelumo
