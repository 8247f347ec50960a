/*
 * Turns the frame's pointer events into handler calls on scene objects. Down ray-casts the point,
 * picks the objects that will take the press, click and drag, and keeps them in `data_`; Move and
 * Up then work from those stored targets, so a drag goes on after the pointer leaves its object.
 * With a loop, a Poll hook runs the whole path; without one, the caller runs Input::begin_frame()
 * and then process() each frame.
 */
#include "engine/input/event_system.h"

#include <algorithm>

namespace pelumo {

namespace {
// Live event systems, oldest first; the newest is the current one.
std::vector<EventSystem*>& live_systems() {
    static std::vector<EventSystem*> systems;
    return systems;
}

// `o` counts as inside its own subtree; a null `o` is inside no real root.
bool in_subtree(const SceneObject* o, const SceneObject* root) {
    return o == root || (o && o->is_descendant_of(root));
}
}  // namespace

EventSystem::EventSystem(Scene& scene, Input& input, FrameLoop* loop)
    : scene_(&scene), input_(&input), loop_(loop) {
    if (loop_) {
        // begin_frame() has to come first: it fills the list process() walks.
        hook_ = loop_->add_hook(FramePhase::Poll, [this] {
            input_->begin_frame();
            process();
        });
    }
    live_systems().push_back(this);
}

EventSystem::~EventSystem() {
    // The hook captures `this`, so it must not outlive the system. `loop_` is compared with the
    // current loop before it is dereferenced.
    if (loop_ && FrameLoop::current() == loop_)
        loop_->remove_hook(hook_);
    // Erased by value, so systems may be destroyed in any order; if the newest goes, the next
    // older becomes current.
    std::erase(live_systems(), this);
}

EventSystem* EventSystem::current() {
    return live_systems().empty() ? nullptr : live_systems().back();
}

std::vector<SceneObject*> EventSystem::raycast_all(Vec2 p) const {
    std::vector<SceneObject*> hits;
    // Children are visited after their parent and drawn over it, so the list is built bottom first
    // and reversed at the end.
    scene_->visit_draw_order([&](SceneObject& o) {
        for (const auto& c : o.components()) {
            if (c->active_and_enabled() && c->raycast_target()) {
                if (o.rect().contains_world_point(p))
                    hits.push_back(&o);
                // One live raycast target settles it for the object, which is therefore listed at
                // most once.
                break;
            }
        }
        // A mask hides its subtree outside its rectangle, also from the pointer.
        return !(o.clips_children() && !o.rect().contains_world_point(p));
    });
    std::reverse(hits.begin(), hits.end());
    return hits;
}

SceneObject* EventSystem::raycast(Vec2 p) const {
    const auto hits = raycast_all(p);
    return hits.empty() ? nullptr : hits.front();
}

// The order of the checks decides which reason is given: missing, hidden, reached, covered,
// clipped, outside, and last not a target.
HitReport EventSystem::probe(const SceneObject* target, Vec2 p) const {
    HitReport report;
    using O = HitReport::Outcome;
    if (!target || target->destroy_pending()) {
        report.outcome = O::Missing;
        report.reason = "no such object";
        return report;
    }
    const std::string path = target->path();
    if (!target->active_in_hierarchy()) {
        // Climbs to the nearest object that is itself switched off; that is `target` when its own
        // flag is off, otherwise the ancestor hiding it.
        const SceneObject* off = target;
        while (off->parent() && off->active_self()) off = off->parent();
        report.outcome = O::Hidden;
        report.reason = path + " is hidden (" + off->path() + " is inactive)";
        return report;
    }
    const auto hits = raycast_all(p);
    SceneObject* top = hits.empty() ? nullptr : hits.front();
    report.topmost = top ? top->ref() : nullptr;
    // A hit on an ancestor of `target` passes too, not only one on `target` or its descendants.
    if (top && (in_subtree(top, target) || in_subtree(target, top))) {
        report.outcome = O::Reaches;
        return report;
    }
    // Something in the target's subtree is under the point, but another object lies above it.
    if (top && std::any_of(hits.begin(), hits.end(),
                           [&](SceneObject* h) { return in_subtree(h, target); })) {
        report.outcome = O::Covered;
        report.reason = path + " is covered by " + top->path();
        return report;
    }
    // Masks are tried before the target's own rectangle, so the message names the mask even when
    // the point misses both.
    for (const SceneObject* a = target->parent(); a; a = a->parent()) {
        if (a->clips_children() && !a->rect().contains_world_point(p)) {
            report.outcome = O::Outside;
            report.reason = path + " is clipped away by the mask " + a->path();
            return report;
        }
    }
    if (!target->rect().contains_world_point(p)) {
        report.outcome = O::Outside;
        report.reason = path + " is not under the point";
        return report;
    }
    if (top) {
        report.outcome = O::Covered;
        report.reason = path + " is covered by " + top->path();
        return report;
    }
    report.outcome = O::NotATarget;
    report.reason = path + " takes no pointer input (no raycast target)";
    return report;
}

void EventSystem::process() {
    // Handlers must not call begin_frame() from here, as it clears the list being walked; events
    // they feed to Input wait for the next frame.
    for (const PointerInput& e : input_->frame_events()) {
        switch (e.kind) {
            case PointerEventKind::Down:
                on_down(e.position);
                break;
            case PointerEventKind::Move:
                on_move(e.position);
                break;
            case PointerEventKind::Up:
                on_up(e.position);
                break;
        }
    }
}

void EventSystem::on_down(Vec2 p) {
    // Input::reset() releases the pointer without an Up event, so an old press can still be open
    // here.
    if (data_)
        on_up(data_->position);  // a lost release: end the old press first
    data_.emplace();
    PointerEventData& d = *data_;
    d.position = p;
    d.press_position = p;
    d.time = static_cast<float>(Time::time());
    SceneObject* hit = raycast(p);
    d.hit = hit ? hit->ref() : nullptr;
    if (!hit)
        return;
    SceneObject* press = find_handler_object<PointerDownHandler>(hit);
    SceneObject* click = find_handler_object<PointerClickHandler>(hit);
    SceneObject* drag = find_handler_object<DragHandler>(hit);
    // Without a down handler the click object stands in, so pressed_object() reports it and it is
    // sent the up event.
    d.press_target = press ? press->ref() : (click ? click->ref() : nullptr);
    d.click_target = click ? click->ref() : nullptr;
    d.drag_target = drag ? drag->ref() : nullptr;
    if (press)
        send_to<PointerDownHandler>(press, [&](auto& h) { h.on_pointer_down(d); });
    // A down handler may have ended the press, so `data_` is tested before `d` is used again.
    if (data_ && d.drag_target) {
        send_to<InitializeDragHandler>(d.drag_target.get(),
                                       [&](auto& h) { h.on_initialize_drag(d); });
    }
}

void EventSystem::on_move(Vec2 p) {
    if (!data_)
        return;
    PointerEventData& d = *data_;
    d.delta = p - d.position;
    d.position = p;
    d.time = static_cast<float>(Time::time());
    // Measured from the press point, not the last event: with a threshold of 10, a press at (100,
    // 100) starts dragging at (106, 108), whose distance is exactly 10.
    if (!d.dragging && d.drag_target && (p - d.press_position).length() >= drag_threshold) {
        d.dragging = true;
        // The press turns into a drag: whatever was pressed is released, without a click.
        if (d.press_target && d.press_target.get() != d.drag_target.get()) {
            send_to<PointerUpHandler>(d.press_target.get(), [&](auto& h) { h.on_pointer_up(d); });
            d.press_target.reset();
        }
        d.click_target.reset();
        send_to<BeginDragHandler>(d.drag_target.get(), [&](auto& h) { h.on_begin_drag(d); });
    }
    // The move that begins the drag also delivers the first on_drag.
    if (d.dragging && d.drag_target) {
        send_to<DragHandler>(d.drag_target.get(), [&](auto& h) { h.on_drag(d); });
    }
}

void EventSystem::on_up(Vec2 p) {
    if (!data_)
        return;
    PointerEventData d = *data_;  // handlers may start a new press; keep ours
    data_.reset();
    d.delta = p - d.position;
    d.position = p;
    d.time = static_cast<float>(Time::time());
    if (d.press_target) {
        send_to<PointerUpHandler>(d.press_target.get(), [&](auto& h) { h.on_pointer_up(d); });
    }
    if (!d.dragging && d.click_target) {
        // Hit again after the up handlers ran. Press and release may hit different children, as
        // long as the nearest click handler above both is the same object.
        SceneObject* over = raycast(p);
        if (over && find_handler_object<PointerClickHandler>(over) == d.click_target.get()) {
            send_to<PointerClickHandler>(d.click_target.get(),
                                         [&](auto& h) { h.on_pointer_click(d); });
        }
    }
    if (d.dragging && d.drag_target) {
        send_to<EndDragHandler>(d.drag_target.get(), [&](auto& h) { h.on_end_drag(d); });
    }
}

}  // namespace pelumo
