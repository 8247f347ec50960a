/*
 * Maps type names to factories, so a component can be built from a name alone; adding a name again
 * replaces its factory.
 */
#include "engine/scene/component_registry.h"

namespace pelumo {

ComponentRegistry& ComponentRegistry::global() {
    // Built on first use, so registration works even during static initialisation.
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::add(std::string type_name, Factory factory) {
    factories_[std::move(type_name)] = std::move(factory);
}

bool ComponentRegistry::has(std::string_view type_name) const {
    return factories_.find(type_name) != factories_.end();
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view type_name) const {
    const auto it = factories_.find(type_name);
    if (it == factories_.end())
        return nullptr;
    return it->second();
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    out.reserve(factories_.size());
    // The map iterates in key order, so the names come out sorted.
    for (const auto& [name, factory] : factories_) out.push_back(name);
    return out;
}

}  // namespace pelumo
