// `LogicContext`: everything the logic holds during one run — every manager (and through them
// every controller, view and panel), the broadcaster's table and the global UI lock. The logic's
// entry point creates it and hands it to the program, which destroys it explicitly before the
// engine's parts go. `X::instance()` of a manager forwards to the current context, which creates
// the manager on first use.
//
// Teardown: the managers are destroyed in the reverse order of their creation, while the
// broadcaster's table and the lock (members) still exist; the broadcaster goes last. A manager
// asked for during teardown that is already gone is made again (with a warning) and destroyed
// in the same teardown, so a late call never reaches freed memory.
//
// Contexts nest: creating one makes it current until it is destroyed, when the one before it is
// current again. A run has one; tests make one per case.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/runtime/logic_host.h"
#include "logic/core/event_table.h"

namespace Hotfix {

namespace Manager {
class IManager;
}

class LogicContext : public pelumo::LogicInstance {
public:
    LogicContext();
    ~LogicContext() override;
    LogicContext(const LogicContext&) = delete;
    LogicContext& operator=(const LogicContext&) = delete;

    // The current context, or null when none exists.
    static LogicContext* current();
    // The current context; with none, logs the caller and stops the program (a logic call
    // outside a run is a programming error, never a state to carry on from).
    static LogicContext& Require(const char* who);

    // The one T of this context, created with T's parameterless constructor on first use.
    template <class T>
    T* Get() {
        if (void* found = Find(std::type_index(typeid(T))))
            return static_cast<T*>(found);
        auto made = std::make_unique<T>();
        T* raw = made.get();
        Keep(std::type_index(typeid(T)), typeid(T).name(),
             Owned(made.release(), [](void* p) { delete static_cast<T*>(p); }));
        return raw;
    }
    // The T of this context if it was made, else null; makes nothing.
    template <class T>
    T* Peek() const {
        return static_cast<T*>(Find(std::type_index(typeid(T))));
    }

    EventTable& Events() { return events_; }
    bool globalUILock = false;
    // The managers found by the bootstrap, in discovery order (not owned: see Get).
    std::vector<Manager::IManager*> managerList;
    bool closing() const { return closing_; }

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    struct Slot {
        std::type_index type;
        std::string name;
        Owned object;
    };
    void* Find(std::type_index type) const;
    void Keep(std::type_index type, const char* name, Owned object);

    EventTable events_;
    std::vector<Slot> owned_;  // in creation order
    LogicContext* previous_ = nullptr;
    bool closing_ = false;
};

}  // namespace Hotfix
