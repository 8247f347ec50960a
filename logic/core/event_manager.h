// `EventManager`: the global publish-and-subscribe hub of the logic, keyed by integer event ids.
// A broadcast calls every handler of its id at once, in registration order. Each id carries one
// handler signature, checked when handlers are added or removed and when the id is broadcast;
// misuse raises `ListenerException` or `BroadcastException` and is never logged or caught here.
// A broadcast nobody listens to is silent. Main thread only. The table belongs to the run's
// `LogicContext`.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "logic/core/callback.h"
#include "logic/core/event_table.h"

class EventManager {
public:
    class ListenerException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    class BroadcastException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Adds to the id's handlers like the other add operations, despite its name.
    static void AddListenerSingle(int eventType, Callback<> handler) { Add(eventType, handler); }
    // AddListener<T>, AddListener<T, U>, AddListener<T, U, V>.
    template <class T, class... More>
    static void AddListener(int eventType, Callback<T, More...> handler) {
        static_assert(sizeof...(More) <= 2, "handlers take at most three arguments");
        Add(eventType, handler);
    }
    // RemoveListener with a handler of no to three arguments.
    template <class... Args>
    static void RemoveListener(int eventType, Callback<Args...> handler) {
        static_assert(sizeof...(Args) <= 3, "handlers take at most three arguments");
        Remove(eventType, handler);
    }
    // Broadcast(id), Broadcast<T>(id, a), Broadcast<T, U>(id, a, b), Broadcast<T, U, V>(...).
    template <class... Args>
    static void Broadcast(int eventType, Args... args) {
        static_assert(sizeof...(Args) <= 3, "broadcasts carry at most three arguments");
        Send<Args...>(eventType, std::move(args)...);
    }

    // Ids that Cleanup keeps (duplicates allowed).
    static void MarkAsPermanent(int eventType) { Table().permanentMessages.push_back(eventType); }
    // Drops every id that is not permanent, with all its handlers.
    static void Cleanup();
    static void PrintEventTable();

    // Whether the id has an entry, and how many bound operations it holds (0 when empty).
    static bool HasEvent(int eventType) {
        const Hotfix::EventTable* table = TableIfRunning();
        return table && table->eventTable.count(eventType) > 0;
    }
    static std::size_t HandlerCount(int eventType);

private:
    using Entry = Hotfix::EventTable::Entry;
    // The current run's table; Table() stops the program when no logic runs.
    static Hotfix::EventTable& Table();
    static Hotfix::EventTable* TableIfRunning();
    static void DroppedBroadcast(int eventType);

    template <class... Args>
    static void Add(int eventType, const Callback<Args...>& handler) {
        Entry& entry = Table().eventTable[eventType];
        const std::type_index sig = typeid(Callback<Args...>);
        if (entry.signature && *entry.signature != sig) {
            throw ListenerException(
                "Attempting to add listener with inconsistent signature for event type " +
                std::to_string(eventType) + ". Current listeners have type " + entry.signatureName +
                " and listener being added has type " + Callback<Args...>::SignatureName());
        }
        Callback<Args...> combined;
        if (entry.value)
            combined = *std::static_pointer_cast<Callback<Args...>>(entry.value);
        combined += handler;
        Store(entry, std::move(combined));
    }

    template <class... Args>
    static void Remove(int eventType, const Callback<Args...>& handler) {
        // A handler that goes after the run's logic has nothing left to leave.
        Hotfix::EventTable* table = TableIfRunning();
        if (!table)
            return;
        auto& eventTable = table->eventTable;
        auto it = eventTable.find(eventType);
        const std::string id = std::to_string(eventType);
        if (it == eventTable.end()) {
            throw ListenerException("Attempting to remove listener for type \"" + id +
                                    "\" but Messenger doesn't know about this event type.");
        }
        Entry& entry = it->second;
        if (!entry.value) {
            throw ListenerException("Attempting to remove listener with for event type \"" + id +
                                    "\" but current listener is null.");
        }
        if (*entry.signature != std::type_index(typeid(Callback<Args...>))) {
            throw ListenerException(
                "Attempting to remove listener with inconsistent signature for event type " + id +
                ". Current listeners have type " + entry.signatureName +
                " and listener being removed has type " + Callback<Args...>::SignatureName());
        }
        Callback<Args...> remaining = *std::static_pointer_cast<Callback<Args...>>(entry.value);
        remaining -= handler;
        Store(entry, std::move(remaining));
        if (!entry.value)
            eventTable.erase(it);
    }

    template <class... Args>
    static void Send(int eventType, Args... args) {
        Hotfix::EventTable* table = TableIfRunning();
        if (!table) {
            DroppedBroadcast(eventType);
            return;
        }
        auto& eventTable = table->eventTable;
        auto it = eventTable.find(eventType);
        if (it == eventTable.end())
            return;
        const Entry& entry = it->second;
        if (!entry.value || *entry.signature != std::type_index(typeid(Callback<Args...>))) {
            throw BroadcastException("Broadcasting message \"" + std::to_string(eventType) +
                                     "\" but listeners have a different signature than the "
                                     "broadcaster.");
        }
        // A copy: handlers added or removed meanwhile count from the next broadcast.
        const Callback<Args...> handlers =
            *std::static_pointer_cast<Callback<Args...>>(entry.value);
        handlers(args...);
    }

    template <class... Args>
    static void Store(Entry& entry, Callback<Args...> value) {
        if (value.empty()) {
            entry = Entry{};
            return;
        }
        entry.signature = std::type_index(typeid(Callback<Args...>));
        entry.signatureName = Callback<Args...>::SignatureName();
        entry.count = value.size();
        entry.value = std::make_shared<Callback<Args...>>(std::move(value));
    }
};
