/*
 * Picks the managers out of the class list by the text of their base's name and gathers plain
 * pointers to them, without owning them. DiscoverManagers runs first, because
 * RegisterTaggedClasses needs the collectors it found.
 */
#include "logic/startup/manager_discovery.h"

#include <exception>
#include <string>

#include "engine/core/log.h"

namespace Hotfix {

namespace {

// The closing backtick keeps the two marks apart: in ".ManagerBaseWithAttr`2" the text after
// "ManagerBase" is "W", so this mark does not match there and the order of the tests does not
// matter.
constexpr const char* kManagerBaseMark = ".ManagerBase`";
constexpr const char* kCollectorBaseMark = ".ManagerBaseWithAttr`";

void ExamineClass(const Manager::Type& type, DiscoveredManagers& found) {
    if (!type || !type->BaseType || !type->BaseType->FullName)
        return;  // no base, or an open generic base
    const Manager::Type& base = type->BaseType;
    const std::string& baseName = *base->FullName;
    const std::string fullName = type->FullName.value_or(type->Name);
    if (baseName.find(kManagerBaseMark) != std::string::npos) {
        pelumo::Log::info("加载管理器-" + fullName);
        if (!base->instance)
            throw std::runtime_error("no static instance on " + baseName);
        found.managers.push_back(base->instance());
    } else if (baseName.find(kCollectorBaseMark) != std::string::npos) {
        pelumo::Log::info("加载管理器-" + fullName);
        // For a collector the instance is read one level further up, from the base of
        // ManagerBaseWithAttr.
        const Manager::Type& declaring = base->BaseType;
        if (!declaring || !declaring->instance)
            throw std::runtime_error("no static instance under " + baseName);
        Manager::IManager* manager = declaring->instance();
        auto* collector = dynamic_cast<Manager::IAttribute*>(manager);
        if (!collector)
            throw std::runtime_error(fullName + " does not collect tags");
        // Both lists grow only after the checks, so a class that throws leaves no entry in either.
        found.managers.push_back(manager);
        found.collectors.push_back(collector);
    }
}

}  // namespace

ClassList RemoveDuplicateClasses(const ClassList& classes) {
    ClassList out;
    out.reserve(classes.size());
    for (const auto& c : classes) {
        bool seen = false;
        // Compares with the classes kept so far: A, B, A gives A, B. A manager listed twice would
        // get its Init and every tick twice.
        for (const auto& o : out) seen = seen || o == c;
        if (!seen)
            out.push_back(c);
    }
    return out;
}

DiscoveredManagers DiscoverManagers(const ClassList& classes) {
    DiscoveredManagers found;
    for (const auto& type : classes) {
        try {
            ExamineClass(type, found);
        } catch (const std::exception& e) {
            pelumo::Log::error(e.what());
        } catch (...) {
            pelumo::Log::error("unknown error while examining " +
                               (type ? type->FullName.value_or(type->Name) : std::string("null")));
        }
    }
    return found;
}

void RegisterTaggedClasses(const ClassList& classes,
                           const std::vector<Manager::IAttribute*>& collectors) {
    for (const auto& type : classes) {
        for (Manager::IAttribute* collector : collectors) collector->CheckType(type);
    }
}

}  // namespace Hotfix
