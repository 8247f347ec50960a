/*
 * Moves a content rectangle inside a viewport and keeps scroll bars in step with it. All measuring
 * is done in viewport space: content_bounds() and view_bounds() feed offset_for(), which tells how
 * far the content must move back to cover the view, and the normalised position. Drag handlers
 * place the content directly, while late_update() runs the spring and inertia, measures the drag
 * speed and reports changes. Position changes go through set_content_position(), which holds a
 * disabled axis still. Bars are bound by listeners, and updating_bars_ keeps their updates from
 * moving the content in return.
 */
#include "engine/ui/scroll_area.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/frame_loop.h"
#include "engine/scene/template.h"
#include "engine/ui/scroll_bar.h"

namespace pelumo {

namespace {
// Names are looked up by the enum's number, so the order must match Movement.
constexpr std::string_view kMovements[] = {"Unrestricted", "Elastic", "Clamped"};

float comp(Vec2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
void set_comp(Vec2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

// How far an overstretched edge shows: less and less the further it is pulled.
float rubber_delta(float over, float view_size) {
    if (view_size <= 0.0f)
        return 0.0f;
    // The result grows with the pull but stays below view_size. A pull of 100 on a view of 100
    // shows 100 * (1 - 1 / 1.55), about 35.5; the sign follows the pull.
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / view_size + 1.0f)) * view_size *
           (over < 0 ? -1.0f : 1.0f);
}

// A critically damped spring toward `target` taking about `smooth_time` seconds.
float smooth_damp(float current, float target, float& speed, float smooth_time, float dt) {
    // The lower limit keeps the division below from failing when elasticity is zero. The caller
    // must also pass a dt above zero.
    smooth_time = std::max(0.0001f, smooth_time);
    const float omega = 2.0f / smooth_time;
    const float x = omega * dt;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // Both sides are equal when the step has passed the target, from either direction. The value
    // then lands on the target, and the speed becomes zero.
    if ((target - current > 0.0f) == (out > target)) {  // do not overshoot
        out = target;
        speed = (out - target) / dt;
    }
    return out;
}
}  // namespace

// The result is null when no viewport is set and the component is detached. The measuring methods
// dereference it unchecked, so they need one of the two.
SceneObject* ScrollArea::viewport() const {
    if (SceneObject* v = viewport_.get())
        return v;
    return attached() ? &object() : nullptr;
}

ScrollArea::Bounds ScrollArea::view_bounds() const {
    const Rect r = viewport()->rect().rect();
    return {r.min(), r.max()};
}

// Takes the content's corners through the inverse of the viewport's matrix, so rotation and scale
// are included in the box. Without content or an inverse it returns the view itself, which makes
// the scroll range zero.
ScrollArea::Bounds ScrollArea::content_bounds() const {
    SceneObject* c = content_.get();
    const Bounds view = view_bounds();
    if (!c)
        return view;
    const auto inv = viewport()->rect().world_matrix().inverse();
    if (!inv)
        return view;
    // The box starts inside out, so the first corner sets both limits.
    Bounds b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
             {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    for (Vec2 corner : c->rect().world_corners()) {
        const Vec2 p = inv->apply(corner);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    // Content smaller than the view is treated as view-sized, grown around its pivot.
    const Vec2 pivot = c->rect().pivot();
    // The pivot decides which side takes the missing size. With a view 100 high, content 40 high
    // and pivot y = 1, min drops by 60 and max stays, so small content rests against the top.
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = comp(view.size(), axis) - comp(b.size(), axis);
        if (excess > 0.0f) {
            set_comp(b.min, axis, comp(b.min, axis) - excess * comp(pivot, axis));
            set_comp(b.max, axis, comp(b.max, axis) + excess * (1.0f - comp(pivot, axis)));
        }
    }
    return b;
}

// Returns the correction that makes the content cover the view again after a move by delta, or
// zero if there is no gap. For a view of 0 to 100 and content of -200 to 100, a delta of -30 puts
// the upper edge at 70 and gives +30. Content is at least as large as the view here, so one axis
// cannot have a gap at both ends.
Vec2 ScrollArea::offset_for(Vec2 delta) const {
    Vec2 offset;
    if (movement == Movement::Unrestricted)
        return offset;
    const Bounds view = view_bounds();
    const Bounds content = content_bounds();
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical))
            continue;
        const float mn = comp(content.min, axis) + comp(delta, axis);
        const float mx = comp(content.max, axis) + comp(delta, axis);
        // The small tolerance keeps rounding errors from counting as a gap, which would keep the
        // spring busy.
        if (mn > comp(view.min, axis) + 1e-3f) {
            set_comp(offset, axis, comp(view.min, axis) - mn);
        } else if (mx < comp(view.max, axis) - 1e-3f) {
            set_comp(offset, axis, comp(view.max, axis) - mx);
        }
    }
    return offset;
}

void ScrollArea::set_content_position(Vec2 p) {
    SceneObject* c = content_.get();
    if (!c)
        return;
    Vec2 current = c->rect().anchored_position();
    if (!horizontal)
        p.x = current.x;
    if (!vertical)
        p.y = current.y;
    c->rect().set_anchored_position(p);
}

std::optional<Vec2> ScrollArea::viewport_point(Vec2 window_point) const {
    return viewport()->rect().world_to_local(window_point);
}

Vec2 ScrollArea::normalized_position() const {
    const Bounds view = view_bounds();
    const Bounds content = content_bounds();
    Vec2 out;
    for (int axis = 0; axis < 2; ++axis) {
        const float range = comp(content.size(), axis) - comp(view.size(), axis);
        // Content that fits has no range to divide by, so the axis reports one of the two ends.
        if (range <= 1e-3f) {
            set_comp(out, axis, comp(view.min, axis) > comp(content.min, axis) ? 1.0f : 0.0f);
            continue;
        }
        // For a view of 0 to 100 and content of -150 to 150 the range is 200, and the result is
        // 150 / 200 = 0.75.
        set_comp(out, axis, (comp(view.min, axis) - comp(content.min, axis)) / range);
    }
    return out;
}

void ScrollArea::set_normalized_position(Vec2 p) {
    SceneObject* c = content_.get();
    if (!c)
        return;
    const Bounds view = view_bounds();
    const Bounds content = content_bounds();
    Vec2 pos = c->rect().anchored_position();
    for (int axis = 0; axis < 2; ++axis) {
        const float range = comp(content.size(), axis) - comp(view.size(), axis);
        // Reverses normalized_position(): with the view at 0, a range of 200 and p = 1, the
        // content's lower edge belongs at -200. From -150 that is a move of -50, added to the
        // anchored position.
        const float wanted_min = comp(view.min, axis) - comp(p, axis) * range;
        // The content's position is in its parent's space: the viewport's, as set up.
        set_comp(pos, axis, comp(pos, axis) + (wanted_min - comp(content.min, axis)));
    }
    set_content_position(pos);
    // Speed left from an earlier release would carry the content away from the position just set.
    velocity_ = {0, 0};
    // The bars follow at once, but on_value_changed waits until late_update() sees the new
    // position.
    update_bars();
}

void ScrollArea::set_vertical_normalized_position(float v) {
    set_normalized_position({normalized_position().x, v});
}
void ScrollArea::set_horizontal_normalized_position(float v) {
    set_normalized_position({v, normalized_position().y});
}

// Stops a coasting content before the drag proper begins.
void ScrollArea::on_initialize_drag(PointerEventData&) {
    velocity_ = {0, 0};
}

void ScrollArea::on_begin_drag(PointerEventData& e) {
    if (!content_.get())
        return;
    // Using the press position includes the distance covered before the drag was recognised.
    const auto p = viewport_point(e.press_position);  // the content keeps under the finger
    if (!p)
        return;
    pointer_start_ = *p;
    content_start_ = content_.get()->rect().anchored_position();
    dragging_ = true;
}

void ScrollArea::on_drag(PointerEventData& e) {
    SceneObject* c = content_.get();
    if (!dragging_ || !c)
        return;
    const auto p = viewport_point(e.position);
    if (!p)
        return;
    // Computed from the start of the drag rather than from the last event, so errors do not add up
    // and a pointer that returns brings the content back with it.
    Vec2 position = content_start_ + (*p - pointer_start_);
    // content_bounds() measures where the content is now, so the delta is relative to the current
    // position, not to the start of the drag.
    const Vec2 offset = offset_for(position - c->rect().anchored_position());
    position += offset;
    // The content has just been put back at the edge; this lets part of the pull show again.
    // Pulled 100 too far on a view of 100, the offset is -100 and the content ends about 35.5 past
    // the edge.
    if (movement == Movement::Elastic) {
        const Bounds view = view_bounds();
        if (offset.x != 0)
            position.x -= rubber_delta(offset.x, view.size().x);
        if (offset.y != 0)
            position.y -= rubber_delta(offset.y, view.size().y);
    }
    set_content_position(position);
}

void ScrollArea::on_end_drag(PointerEventData&) {
    dragging_ = false;
}

void ScrollArea::on_disable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

void ScrollArea::awake() {
    if (SceneObject* c = content_.get())
        previous_position_ = c->rect().anchored_position();
    // read() fills the slots without adding listeners, so they are bound here. If a setter has
    // bound a bar already, bind_bar() removes that listener first and the bar does not report
    // twice.
    bind_bar(horizontal_bar_, horizontal_bar_.get(), 0);
    bind_bar(vertical_bar_, vertical_bar_.get(), 1);
}

// First moves a released content, then measures the speed of a dragged one, then reports the
// position. The order matters: the later steps must see where the content ended up in this frame.
void ScrollArea::late_update() {
    SceneObject* c = content_.get();
    if (!c)
        return;
    const float dt = static_cast<float>(Time::delta());
    // With no delta this is the gap that exists now, which the spring has to close.
    const Vec2 offset = offset_for({0, 0});
    if (!dragging_ && dt > 0.0f && (offset != Vec2{0, 0} || velocity_ != Vec2{0, 0})) {
        Vec2 position = c->rect().anchored_position();
        for (int axis = 0; axis < 2; ++axis) {
            float v = comp(velocity_, axis);
            if (movement == Movement::Elastic && comp(offset, axis) != 0.0f) {
                const float p = comp(position, axis);
                // The spring takes over the speed left from the drag and updates it through v, so
                // a flick past the edge turns round smoothly.
                set_comp(position, axis, smooth_damp(p, p + comp(offset, axis), v, elasticity, dt));
                if (std::fabs(v) < 1.0f)
                    v = 0.0f;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of the frame rate: at
                // 0.135, half a second keeps about 0.37 of the speed. Below one unit per second
                // the axis stops.
                v *= std::pow(deceleration_rate, dt);
                if (std::fabs(v) < 1.0f)
                    v = 0.0f;
                set_comp(position, axis, comp(position, axis) + v * dt);
            } else {
                v = 0.0f;
            }
            set_comp(velocity_, axis, v);
        }
        if (movement == Movement::Clamped) {
            position += offset_for(position - c->rect().anchored_position());
        }
        set_content_position(position);
    }
    const Vec2 now = c->rect().anchored_position();
    if (dragging_ && inertia && dt > 0.0f) {
        const Vec2 fresh = (now - previous_position_) / dt;
        // Blends the new speed in to smooth uneven pointer movement. At 60 frames per second k is
        // about 0.17; from a dt of 0.1 upwards the fresh speed replaces the old one.
        const float k = std::min(1.0f, dt * 10.0f);
        velocity_ = velocity_ + (fresh - velocity_) * k;
    }
    // Recorded without a drag too, so that the first frame of a drag measures one frame's movement
    // and not the distance since the last drag.
    previous_position_ = now;
    const Vec2 n = normalized_position();
    if (n != last_normalized_) {
        // The initial {-1, -1} marks that nothing has been reported yet, so the first pass sets up
        // the bars without calling listeners.
        const bool first = last_normalized_ == Vec2{-1, -1};
        last_normalized_ = n;
        update_bars();
        if (!first)
            on_value_changed.invoke(n);
    }
}

void ScrollArea::update_bars() {
    if (!content_.get())
        return;
    // While this is set the listeners from bind_bar() return at once, so showing a position cannot
    // scroll the content.
    updating_bars_ = true;
    const Bounds view = view_bounds();
    const Bounds content = content_bounds();
    const Vec2 n = normalized_position();
    if (ScrollBar* h = horizontal_bar_.get()) {
        // The handle covers the visible share of the content: a view of 100 on content of 300
        // gives a third.
        h->set_size(content.size().x > 0 ? std::clamp(view.size().x / content.size().x, 0.0f, 1.0f)
                                         : 1.0f);
        h->set_value_without_notify(n.x);
    }
    if (ScrollBar* v = vertical_bar_.get()) {
        v->set_size(content.size().y > 0 ? std::clamp(view.size().y / content.size().y, 0.0f, 1.0f)
                                         : 1.0f);
        v->set_value_without_notify(n.y);
    }
    updating_bars_ = false;
}

// Must detach from the old bar before the slot is overwritten, since the slot is the way to reach
// it. An id of 0 means no listener, which is also the state left by a null bar.
void ScrollArea::bind_bar(Ref<ScrollBar>& slot, ScrollBar* bar, int axis) {
    std::uint64_t& id = axis == 0 ? horizontal_listener_ : vertical_listener_;
    if (ScrollBar* old = slot.get(); old && id)
        old->on_value_changed.remove_listener(id);
    id = 0;
    slot = Ref<ScrollBar>(bar);
    if (!bar)
        return;
    // The bar may outlive this area, so the listener holds a Ref and checks it instead of
    // capturing this.
    Ref<ScrollArea> self = ref<ScrollArea>();
    id = bar->on_value_changed.add_listener([self, axis](float v) {
        ScrollArea* s = self.get();
        if (!s || s->updating_bars_)
            return;
        if (axis == 0) {
            s->set_horizontal_normalized_position(v);
        } else {
            s->set_vertical_normalized_position(v);
        }
    });
}

void ScrollArea::set_horizontal_bar(ScrollBar* bar) {
    bind_bar(horizontal_bar_, bar, 0);
}
void ScrollArea::set_vertical_bar(ScrollBar* bar) {
    bind_bar(vertical_bar_, bar, 1);
}

void ScrollArea::write(TemplateWriter& out) const {
    out.set_object("content", content_.get());
    out.set_object("viewport", viewport_.get());
    out.set("horizontal", horizontal);
    out.set("vertical", vertical);
    out.set_enum("movement", static_cast<int>(movement), kMovements);
    out.set("elasticity", elasticity);
    out.set("inertia", inertia);
    out.set("decelerationRate", deceleration_rate);
    if (ScrollBar* h = horizontal_bar_.get())
        out.set_object("horizontalBar", &h->object());
    if (ScrollBar* v = vertical_bar_.get())
        out.set_object("verticalBar", &v->object());
}

void ScrollArea::read(TemplateReader& in) {
    in.get_object("content", [this](SceneObject* o) { content_ = o ? o->ref() : nullptr; });
    in.get_object("viewport", [this](SceneObject* o) { viewport_ = o ? o->ref() : nullptr; });
    in.get("horizontal", horizontal);
    in.get("vertical", vertical);
    int m = static_cast<int>(movement);
    in.get_enum("movement", m, kMovements);
    movement = static_cast<Movement>(m);
    in.get("elasticity", elasticity);
    in.get("inertia", inertia);
    in.get("decelerationRate", deceleration_rate);
    // Templates name the bar's object, as written by write(), so the component is looked up on it
    // here. The listener is added in awake().
    in.get_object("horizontalBar", [this](SceneObject* o) {
        horizontal_bar_ = Ref<ScrollBar>(o ? o->get_component<ScrollBar>() : nullptr);
    });
    in.get_object("verticalBar", [this](SceneObject* o) {
        vertical_bar_ = Ref<ScrollBar>(o ? o->get_component<ScrollBar>() : nullptr);
    });
}

}  // namespace pelumo
