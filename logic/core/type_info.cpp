/*
 * Builds class descriptions linked through BaseType into chains that code can walk upwards. Each
 * builder fills a fresh TypeInfo and returns it as a shared pointer to const, except Object(),
 * which hands out one shared root.
 */
#include "logic/core/type_info.h"

namespace Hotfix::Manager::Types {

Type Object() {
    static const Type object = [] {
        auto t = std::make_shared<TypeInfo>();
        t->Name = "Object";
        t->FullName = "System.Object";
        return t;
    }();
    return object;
}

Type WithoutBase(std::string name, std::string fullName) {
    auto t = std::make_shared<TypeInfo>();
    t->Name = std::move(name);
    t->FullName = std::move(fullName);
    // BaseType stays null here, which ends a walk up the chain.
    return t;
}

Type Class(std::string name, std::string fullName, Type base) {
    auto t = std::make_shared<TypeInfo>();
    t->Name = std::move(name);
    t->FullName = std::move(fullName);
    // An explicit null base also becomes Object(), so a class built here has a base.
    t->BaseType = base ? std::move(base) : Object();
    return t;
}

Type GenericDefinitionOverOpenBase(std::string name, std::string fullName,
                                   std::string openBaseName) {
    auto open = std::make_shared<TypeInfo>();
    open->Name = std::move(openBaseName);  // an open generic: no full name
    open->BaseType = Object();
    return Class(std::move(name), std::move(fullName), std::move(open));
}

}  // namespace Hotfix::Manager::Types
