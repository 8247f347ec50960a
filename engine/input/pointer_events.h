// Pointer events delivered to components. A component receives an event by implementing the
// handler interface; the event system sends it to the nearest object, from the one hit upwards,
// that has an enabled component implementing it.
#pragma once

#include "engine/core/geometry.h"
#include "engine/scene/ref.h"

namespace pelumo {

class SceneObject;

enum class PointerEventType { Down, Up, Click, BeginDrag, Drag, EndDrag };

struct PointerEventData {
    Vec2 position;                  // window pixels, y down
    Vec2 press_position;            // where the pointer went down
    Vec2 delta;                     // movement since the previous event
    Ref<SceneObject> hit;           // the topmost target under the pointer when it went down
    Ref<SceneObject> press_target;  // the object handling down and up
    Ref<SceneObject> click_target;  // the object that gets the click when released over it
    Ref<SceneObject> drag_target;   // the object handling drags
    bool dragging = false;
    float time = 0.0f;  // frame time at the event
};

struct PointerDownHandler {
    virtual ~PointerDownHandler() = default;
    virtual void on_pointer_down(PointerEventData& e) = 0;
};
struct PointerUpHandler {
    virtual ~PointerUpHandler() = default;
    virtual void on_pointer_up(PointerEventData& e) = 0;
};
struct PointerClickHandler {
    virtual ~PointerClickHandler() = default;
    virtual void on_pointer_click(PointerEventData& e) = 0;
};
// Called when the pointer goes down on a drag target, before any drag (stop inertia here).
struct InitializeDragHandler {
    virtual ~InitializeDragHandler() = default;
    virtual void on_initialize_drag(PointerEventData& e) = 0;
};
struct BeginDragHandler {
    virtual ~BeginDragHandler() = default;
    virtual void on_begin_drag(PointerEventData& e) = 0;
};
struct DragHandler {
    virtual ~DragHandler() = default;
    virtual void on_drag(PointerEventData& e) = 0;
};
struct EndDragHandler {
    virtual ~EndDragHandler() = default;
    virtual void on_end_drag(PointerEventData& e) = 0;
};

}  // namespace pelumo
