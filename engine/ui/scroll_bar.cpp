/*
 * Keeps a value from 0 to 1 and a handle whose length is a share of the track. Changes pass
 * through snap() and then show(), which places the handle by its anchors; set_value() also
 * notifies listeners. Pointer input runs the other way: a position along the track, less the grip
 * kept in grab_offset_, is turned back into a value.
 */
#include "engine/ui/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

// Steps include both ends, so 5 steps lie 0.25 apart and 0.3 becomes 0.25. With 0 or 1 steps the
// value is continuous.
float ScrollBar::snap(float v) const {
    v = std::clamp(v, 0.0f, 1.0f);
    if (steps_ > 1) {
        const float n = static_cast<float>(steps_ - 1);
        v = std::round(v * n) / n;
    }
    return v;
}

void ScrollBar::set_value(float v) {
    const float before = value_;
    set_value_without_notify(v);
    // Compared after snapping, so dragging within one step does not notify.
    if (value_ != before)
        on_value_changed.invoke(value_);
}

void ScrollBar::set_value_without_notify(float v) {
    value_ = snap(v);
    show();
}

void ScrollBar::set_size(float s) {
    size_ = std::clamp(s, 0.0f, 1.0f);
    show();
}

void ScrollBar::set_number_of_steps(int n) {
    steps_ = std::max(0, n);
    // Snaps the current value to the new steps, which may notify listeners.
    set_value(value_);
}

void ScrollBar::set_direction(SlideDirection d) {
    direction_ = d;
    show();
}

void ScrollBar::set_handle(SceneObject* o) {
    handle_ = o ? o->ref() : nullptr;
    show();
}

void ScrollBar::show() {
    if (SceneObject* h = handle_.get()) {
        // The start runs over the track left free by the handle: value 0.5 and size 0.2 give 0.4
        // to 0.6.
        const float start = value_ * (1.0f - size_);
        set_slide_anchors(h->rect(), direction_, start, start + size_);
    }
    if (attached())
        object().mark_changed();
}

void ScrollBar::awake() {
    Selectable::awake();
    // read() stores the value unsnapped; this corrects it without notifying.
    value_ = snap(value_);
    show();
}

// Measures along the handle's parent, the same space its anchors refer to, or along the bar itself
// when there is no such parent.
std::optional<float> ScrollBar::pointer_t(Vec2 p) const {
    const RectTransform* area = &rect();
    if (SceneObject* h = handle_.get(); h && h->parent())
        area = &h->parent()->rect();
    return slide_position(*area, p, direction_);
}

void ScrollBar::on_pointer_down(PointerEventData& e) {
    Selectable::on_pointer_down(e);
    if (!can_interact())
        return;
    const auto t = pointer_t(e.position);
    if (!t)
        return;
    const float start = value_ * (1.0f - size_);
    if (*t >= start && *t <= start + size_) {
        grab_offset_ = *t - start;  // on the handle: keep the grip
    } else if (size_ < 1.0f) {
        grab_offset_ = size_ * 0.5f;  // beside it: jump so the handle centres on the pointer
        // Inverse of the start computed in show(): with size 0.2, a press at 0.9 gives (0.9 - 0.1)
        // / 0.8 = 1. A full-size handle is excluded, as it would divide by zero.
        set_value((*t - grab_offset_) / (1.0f - size_));
    }
}

void ScrollBar::on_initialize_drag(PointerEventData&) {}
void ScrollBar::on_begin_drag(PointerEventData&) {}

void ScrollBar::on_drag(PointerEventData& e) {
    if (!can_interact() || size_ >= 1.0f)
        return;
    // grab_offset_ comes from on_pointer_down(), so the handle keeps its place under the pointer.
    if (const auto t = pointer_t(e.position))
        set_value((*t - grab_offset_) / (1.0f - size_));
}

void ScrollBar::write(TemplateWriter& out) const {
    Selectable::write(out);
    out.set("value", value_);
    out.set("size", size_);
    out.set("numberOfSteps", steps_);
    out.set_enum("direction", static_cast<int>(direction_), kSlideDirections);
    out.set_object("handle", handle_.get());
}

void ScrollBar::read(TemplateReader& in) {
    Selectable::read(in);
    in.get("value", value_);
    in.get("size", size_);
    // Loading bypasses set_size(), so its limits are applied here.
    size_ = std::clamp(size_, 0.0f, 1.0f);
    in.get("numberOfSteps", steps_);
    int d = static_cast<int>(direction_);
    in.get_enum("direction", d, kSlideDirections);
    direction_ = static_cast<SlideDirection>(d);
    in.get_object("handle", [this](SceneObject* o) { handle_ = o ? o->ref() : nullptr; });
}

}  // namespace pelumo
