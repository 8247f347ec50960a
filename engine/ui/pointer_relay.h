// Pointer-event relay: forwards the pointer events reaching its object (down, up, click, drag
// begin, drag, drag end) to listeners. Each entry is one event kind with its own listeners;
// several entries may have the same kind, and all of them are called, in order.
#pragma once

#include <memory>
#include <vector>

#include "engine/input/pointer_events.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"

namespace pelumo {

class PointerEventRelay : public Component,
                          public PointerDownHandler,
                          public PointerUpHandler,
                          public PointerClickHandler,
                          public BeginDragHandler,
                          public DragHandler,
                          public EndDragHandler {
public:
    static constexpr std::string_view kTypeName = "PointerEventRelay";
    std::string_view type_name() const override { return kTypeName; }

    struct Entry {
        PointerEventType type;
        Event<PointerEventData&> callback;
    };
    // Appends a new entry for `type` and returns it.
    Entry& add_entry(PointerEventType type);
    // Appends a new entry for `type` whose one listener is `listener`.
    Entry& add_listener(PointerEventType type, std::function<void(PointerEventData&)> listener);
    const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

    void on_pointer_down(PointerEventData& e) override { relay(PointerEventType::Down, e); }
    void on_pointer_up(PointerEventData& e) override { relay(PointerEventType::Up, e); }
    void on_pointer_click(PointerEventData& e) override { relay(PointerEventType::Click, e); }
    void on_begin_drag(PointerEventData& e) override { relay(PointerEventType::BeginDrag, e); }
    void on_drag(PointerEventData& e) override { relay(PointerEventType::Drag, e); }
    void on_end_drag(PointerEventData& e) override { relay(PointerEventType::EndDrag, e); }

private:
    void relay(PointerEventType type, PointerEventData& e);
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace pelumo
