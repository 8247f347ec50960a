/*
 * Turns a runtime type into readable text in two steps: demangling through the C++ ABI, then
 * cutting the qualification off the front.
 */
#include "logic/core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Tool {

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !name)
        return type.name();
    return name.get();
}

std::string StripNamespaces(const std::string& fullName) {
    // The last "::" outside template brackets ends the qualification.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fullName.size(); ++i) {
        const char c = fullName[i];
        // Brackets hide inner qualifiers: in "A::B<C::D>" only the first "::" counts, giving start
        // 3.
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (depth == 0 && c == ':' && i + 1 < fullName.size() && fullName[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return fullName.substr(start);
}

}  // namespace Tool
