// Listener lists for the events of controls (a button's click, a slider's value change...).
// Listeners are called in the order they were added; adding or removing listeners while the
// event is being invoked is safe (the change applies from the next invocation).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pelumo {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    ListenerId add_listener(Listener listener) {
        const ListenerId id = next_id_++;
        listeners_.push_back({id, std::move(listener)});
        return id;
    }
    bool remove_listener(ListenerId id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->id == id) {
                listeners_.erase(it);
                return true;
            }
        }
        return false;
    }
    void remove_all_listeners() { listeners_.clear(); }
    std::size_t listener_count() const { return listeners_.size(); }

    void invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& entry : snapshot) {
            if (entry.listener)
                entry.listener(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    ListenerId next_id_ = 1;
};

}  // namespace pelumo
