// Descriptions of the module's classes, as the bootstrap and the tag-collecting managers read
// them: a simple and a full name, the direct base class, the public static `instance` accessor a
// class declares (only the closed manager bases do), the tags declared on the class itself and,
// for classes created by key, a constructor taking the class's string arguments.
//
// Full names follow the module's own naming: "Hotfix.Manager.AudioManager" for a class; a closed
// generic base spells its arity after a backtick ("Hotfix.Manager.ManagerBase`1[[...]]"); an open
// generic (a base that still has its type parameter) has no full name.
//
// Classes created by key derive from `HotObject`, so a new object can be checked against the
// kind the caller asks for.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "logic/core/i_manager.h"
#include "logic/core/manager_attribute.h"
#include "logic/core/manager_base.h"

namespace Hotfix::Manager {

// The root of every class that a tag-collecting manager creates by key.
class HotObject {
public:
    virtual ~HotObject() = default;
};

struct TypeInfo;
using Type = std::shared_ptr<const TypeInfo>;

struct TypeInfo {
    std::string Name;                     // "AudioManager"
    std::optional<std::string> FullName;  // absent for an open generic
    Type BaseType;                        // the direct base class; null when there is none
    // The public static `instance` declared on this class (empty for nearly every class).
    std::function<IManager*()> instance;
    // Tags declared on this class itself, in declaration order.
    std::vector<std::shared_ptr<const ManagerAttribute>> attributes;
    // Makes an object from constructor arguments (empty for classes not created by key).
    std::function<std::unique_ptr<HotObject>(const std::vector<std::string>& args)> construct;
};

// Builders for the entries of a class table.
namespace Types {

// "System.Object": the base of every class that names no other.
Type Object();
// An interface or another class without a base.
Type WithoutBase(std::string name, std::string fullName);
// A class with the given direct base (Object() when none is named).
Type Class(std::string name, std::string fullName, Type base = Object());
// A generic class definition whose base is an open generic (no full name).
Type GenericDefinitionOverOpenBase(std::string name, std::string fullName,
                                   std::string openBaseName = "ManagerBase`1");

// The closed `ManagerBase<M>`, declaring `instance`.
template <class M>
Type ClosedManagerBase(const std::string& managerFullName) {
    auto t = std::make_shared<TypeInfo>();
    t->Name = "ManagerBase`1";
    t->FullName = "Hotfix.Manager.ManagerBase`1[[" + managerFullName + "]]";
    t->BaseType = Object();
    t->instance = []() -> IManager* { return ManagerBase<M>::instance(); };
    return t;
}

// A manager deriving directly from `ManagerBase<M>`.
template <class M>
Type Manager(std::string name, std::string fullName) {
    Type base = ClosedManagerBase<M>(fullName);
    return Class(std::move(name), std::move(fullName), std::move(base));
}

// A tag-collecting manager deriving directly from `ManagerBaseWithAttr<M, A>`; the closed
// `ManagerBase<M>` under that base declares `instance`.
template <class M>
Type CollectorManager(std::string name, std::string fullName, const std::string& attrFullName) {
    auto withAttr = std::make_shared<TypeInfo>();
    withAttr->Name = "ManagerBaseWithAttr`2";
    withAttr->FullName =
        "Hotfix.Manager.ManagerBaseWithAttr`2[[" + fullName + "],[" + attrFullName + "]]";
    withAttr->BaseType = ClosedManagerBase<M>(fullName);
    return Class(std::move(name), std::move(fullName), std::move(withAttr));
}

// A class created by key: its constructor takes exactly its one string key.
template <class C>
Type Tagged(std::string name, std::string fullName, Type base,
            std::vector<std::shared_ptr<const ManagerAttribute>> tags) {
    static_assert(std::is_base_of_v<HotObject, C>, "classes created by key derive from HotObject");
    auto t = std::make_shared<TypeInfo>();
    t->Name = std::move(name);
    t->FullName = std::move(fullName);
    t->BaseType = base ? std::move(base) : Object();
    t->attributes = std::move(tags);
    t->construct = [](const std::vector<std::string>& args) -> std::unique_ptr<HotObject> {
        if constexpr (std::is_default_constructible_v<C>) {
            if (args.empty())
                return std::make_unique<C>();
        }
        if (args.size() != 1)
            throw std::invalid_argument("the constructor takes exactly one string");
        return std::make_unique<C>(args[0]);
    };
    return t;
}

}  // namespace Types
}  // namespace Hotfix::Manager
