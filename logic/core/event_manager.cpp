#include "logic/core/event_manager.h"

#include <algorithm>

#include "engine/core/log.h"

void EventManager::Cleanup() {
    for (auto it = eventTable.begin(); it != eventTable.end();) {
        const bool keep = std::find(permanentMessages.begin(), permanentMessages.end(),
                                    it->first) != permanentMessages.end();
        it = keep ? std::next(it) : eventTable.erase(it);
    }
}

void EventManager::PrintEventTable() {
    pelumo::Log::info("\t\t\t=== MESSENGER PrintEventTable ===");
    for (const auto& [id, entry] : eventTable) {
        pelumo::Log::info("\t\t\t" + std::to_string(id) + "\t\t" +
                          (entry.value ? entry.signatureName : std::string()));
    }
    pelumo::Log::info("\n");
}

std::size_t EventManager::HandlerCount(int eventType) {
    auto it = eventTable.find(eventType);
    return it == eventTable.end() ? 0 : it->second.count;
}
