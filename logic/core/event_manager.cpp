/*
 * Reaches the current run's event table and does the table-wide work, while the header's templates
 * add, remove and send. Adding, marking, cleanup and printing go through Table(), which aborts
 * with no run; removal, broadcast and the queries use TableIfRunning() and do without.
 */
#include "logic/core/event_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "logic/core/logic_context.h"

Hotfix::EventTable& EventManager::Table() {
    return Hotfix::LogicContext::Require("EventManager").Events();
}

Hotfix::EventTable* EventManager::TableIfRunning() {
    Hotfix::LogicContext* context = Hotfix::LogicContext::current();
    return context ? &context->Events() : nullptr;
}

void EventManager::DroppedBroadcast(int eventType) {
    pelumo::Log::warn("event " + std::to_string(eventType) + " dropped: the logic is not running");
}

void EventManager::Cleanup() {
    auto& eventTable = Table().eventTable;
    const auto& permanentMessages = Table().permanentMessages;
    for (auto it = eventTable.begin(); it != eventTable.end();) {
        const bool keep = std::find(permanentMessages.begin(), permanentMessages.end(),
                                    it->first) != permanentMessages.end();
        // erase returns the following entry, so the loop never advances an erased iterator: with
        // ids 1, 5 and 9 and only 5 permanent, 1 and 9 go.
        it = keep ? std::next(it) : eventTable.erase(it);
    }
}

void EventManager::PrintEventTable() {
    pelumo::Log::info("\t\t\t=== MESSENGER PrintEventTable ===");
    for (const auto& [id, entry] : Table().eventTable) {
        pelumo::Log::info("\t\t\t" + std::to_string(id) + "\t\t" +
                          (entry.value ? entry.signatureName : std::string()));
    }
    pelumo::Log::info("\n");
}

std::size_t EventManager::HandlerCount(int eventType) {
    const Hotfix::EventTable* table = TableIfRunning();
    if (!table)
        return 0;
    const auto& eventTable = table->eventTable;
    // find rather than operator[], because an entry created by asking would hold no value, and a
    // broadcast of that id would then throw.
    auto it = eventTable.find(eventType);
    return it == eventTable.end() ? 0 : it->second.count;
}
