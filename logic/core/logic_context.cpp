/*
 * Tracks the current context through one global pointer and owns the run's objects as slots in
 * creation order, which the destructor empties from the back.
 */
#include "logic/core/logic_context.h"

#include <cstdlib>

#include "engine/core/log.h"

namespace Hotfix {

namespace {
LogicContext* g_current = nullptr;  // the run's context; see the header
}

LogicContext::LogicContext() : previous_(g_current) {
    g_current = this;
}

LogicContext::~LogicContext() {
    closing_ = true;
    // These pointers are not owned and would dangle once the managers below are destroyed.
    managerList.clear();
    // Last made, first gone. A slot made during this loop is taken in the next round.
    while (!owned_.empty()) {
        // The slot leaves the list before its object dies, so a lookup made by that destructor
        // cannot find the dying object. If A then B were made and B's destructor asks for a new C,
        // C is destroyed next, then A.
        Owned object = std::move(owned_.back().object);
        owned_.pop_back();
        object.reset();
    }
    events_.Clear();
    if (g_current == this)
        g_current = previous_;
}

LogicContext* LogicContext::current() {
    return g_current;
}

LogicContext& LogicContext::Require(const char* who) {
    if (!g_current) {
        pelumo::Log::error(std::string(who) + " was used with no logic running");
        std::abort();
    }
    return *g_current;
}

void* LogicContext::Find(std::type_index type) const {
    for (const Slot& slot : owned_)
        if (slot.type == type)
            return slot.object.get();
    return nullptr;
}

void LogicContext::Keep(std::type_index type, const char* name, Owned object) {
    if (closing_)
        pelumo::Log::warn(std::string("made again while the logic closes: ") + name);
    owned_.push_back(Slot{type, name, std::move(object)});
}

}  // namespace Hotfix
