/*
 * Keeps a value within a range and mirrors it in the anchors of a fill and a handle. A press or
 * drag becomes a fraction of the track, then a value, and ends in set_value, which fits it to the
 * range, shows it and tells listeners if it changed. Reading a template fills the fields as they
 * come; awake fits the value and shows it without notifying.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

float Slider::clamp_value(float v) const {
    // std::clamp needs its bounds in order. Sorting them lets a range run downwards: from 10 to 0,
    // a fraction of 0.25 gives 7.5.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (whole_)
        v = std::round(v);
    return v;
}

void Slider::set_range(float min, float max) {
    min_ = min;
    max_ = max;
    // Fits the current value into the new range, telling listeners if that moves it: 8 in a range
    // of 0 to 5 becomes 5.
    set_value(value_);
    show();
}

void Slider::set_whole_numbers(bool on) {
    whole_ = on;
    set_value(value_);
}

void Slider::set_value(float v) {
    const float before = value_;
    set_value_without_notify(v);
    // Compared after clamping and rounding, so dragging past an end or within one whole number
    // does not notify again.
    if (value_ != before)
        on_value_changed.invoke(value_);
}

void Slider::set_value_without_notify(float v) {
    value_ = clamp_value(v);
    show();
}

float Slider::normalized_value() const {
    // An empty range would divide by zero; it is shown as a slider at its start.
    if (max_ == min_)
        return 0.0f;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t) {
    set_value(min_ + (max_ - min_) * t);
}

void Slider::set_direction(SlideDirection d) {
    direction_ = d;
    show();
}

void Slider::set_fill(SceneObject* o) {
    fill_ = o ? o->ref() : nullptr;
    show();
}

void Slider::set_handle(SceneObject* o) {
    handle_ = o ? o->ref() : nullptr;
    show();
}

void Slider::show() {
    const float t = normalized_value();
    if (SceneObject* f = fill_.get())
        set_slide_anchors(f->rect(), direction_, 0.0f, t);
    // Both anchors meet at the value, so the handle is placed there and not stretched as the fill
    // is.
    if (SceneObject* h = handle_.get())
        set_slide_anchors(h->rect(), direction_, t, t);
    if (attached())
        object().mark_changed();
}

void Slider::awake() {
    Selectable::awake();
    value_ = clamp_value(value_);
    show();
}

void Slider::follow_pointer(Vec2 p) {
    // The handle moves within its parent (the handle area); otherwise the slider's rectangle.
    const RectTransform* area = &rect();
    if (SceneObject* h = handle_.get(); h && h->parent()) {
        area = &h->parent()->rect();
    } else if (SceneObject* f = fill_.get(); f && f->parent()) {
        area = &f->parent()->rect();
    }
    // Without a usable area the value stays as it is. A pointer beyond either end gives that end's
    // value.
    if (const auto t = slide_position(*area, p, direction_)) {
        set_normalized_value(std::clamp(*t, 0.0f, 1.0f));
    }
}

void Slider::on_pointer_down(PointerEventData& e) {
    Selectable::on_pointer_down(e);
    if (can_interact())
        follow_pointer(e.position);
}

void Slider::on_initialize_drag(PointerEventData&) {}

void Slider::on_drag(PointerEventData& e) {
    if (can_interact())
        follow_pointer(e.position);
}

void Slider::write(TemplateWriter& out) const {
    Selectable::write(out);
    out.set("minValue", min_);
    out.set("maxValue", max_);
    out.set("value", value_);
    out.set("wholeNumbers", whole_);
    out.set_enum("direction", static_cast<int>(direction_), kSlideDirections);
    out.set_object("fill", fill_.get());
    out.set_object("handle", handle_.get());
}

void Slider::read(TemplateReader& in) {
    Selectable::read(in);
    in.get("minValue", min_);
    in.get("maxValue", max_);
    in.get("value", value_);
    in.get("wholeNumbers", whole_);
    int d = static_cast<int>(direction_);
    in.get_enum("direction", d, kSlideDirections);
    direction_ = static_cast<SlideDirection>(d);
    in.get_object("fill", [this](SceneObject* o) { fill_ = o ? o->ref() : nullptr; });
    in.get_object("handle", [this](SceneObject* o) { handle_ = o ? o->ref() : nullptr; });
}

}  // namespace pelumo
