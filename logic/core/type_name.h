// Readable names of C++ types for messages: the full name ("Hotfix::UI::UIPanel", "int",
// "std::string") and the simple name without namespaces ("UIPanel").
#pragma once

#include <string>
#include <typeinfo>

namespace Tool {

// The demangled name of a type as the compiler spells it.
std::string DemangledName(const std::type_info& type);
// The name without its namespaces and enclosing classes ("A::B<C::D>" gives "B<C::D>").
std::string StripNamespaces(const std::string& fullName);

template <class T>
std::string TypeName() {
    return DemangledName(typeid(T));
}
template <>
inline std::string TypeName<std::string>() {
    return "std::string";
}

template <class T>
std::string SimpleTypeName() {
    return StripNamespaces(TypeName<T>());
}

}  // namespace Tool
