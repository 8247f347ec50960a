// Component types by name, so templates can create components from their "type" field. The
// engine's controls register themselves (register_controls() in engine/ui/controls.h); the app
// and the logic register their own components the same way.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace pelumo {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    // The process's registry.
    static ComponentRegistry& global();

    // Registers (or replaces) the factory for `type_name`.
    void add(std::string type_name, Factory factory);
    template <class T>
    void add(std::string type_name) {
        add(std::move(type_name), [] { return std::make_unique<T>(); });
    }
    bool has(std::string_view type_name) const;
    // A new component of that type, or null when the name is unknown.
    std::unique_ptr<Component> create(std::string_view type_name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace pelumo
