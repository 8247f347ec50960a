/*
 * Funnels the pointer handlers into relay(), which calls the entries of the matching type in the
 * order they were added.
 */
#include "engine/ui/pointer_relay.h"

namespace pelumo {

PointerEventRelay::Entry& PointerEventRelay::add_entry(PointerEventType type) {
    // Entries are held by pointer, so the returned reference survives growth of the vector.
    entries_.push_back(std::make_unique<Entry>(Entry{type, {}}));
    return *entries_.back();
}

PointerEventRelay::Entry& PointerEventRelay::add_listener(
    PointerEventType type, std::function<void(PointerEventData&)> listener) {
    Entry& e = add_entry(type);
    e.callback.add_listener(std::move(listener));
    return e;
}

void PointerEventRelay::relay(PointerEventType type, PointerEventData& e) {
    // Entries added by a listener are called from the next event on.
    const std::size_t count = entries_.size();
    // A listener may destroy this component, so self is tested before entries_ is touched again.
    Ref<Component> self = ref();
    for (std::size_t i = 0; i < count && self && i < entries_.size(); ++i) {
        if (entries_[i]->type == type)
            entries_[i]->callback.invoke(e);
    }
}

}  // namespace pelumo
