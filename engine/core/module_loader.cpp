/*
 * Finds an optional shared library relative to the file this code was loaded from, loads it and
 * looks up one symbol in it. Candidate places are tried in order, and load errors are collected so
 * that the final reason can tell a module that is absent from one that is present but fails to
 * load.
 */
#include "engine/core/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace pelumo {

namespace {

std::vector<std::filesystem::path> places(const char* name) {
    Dl_info info{};
    // The address of a function in this binary makes dladdr report the file that holds the engine,
    // whatever the working directory is.
    if (!dladdr(reinterpret_cast<void*>(&module_entry), &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
    const std::filesystem::path here =
        (ec ? std::filesystem::path(info.dli_fname) : file).parent_path();
    // For an engine file /opt/app/bin/engine this gives /opt/app/bin/<name>, then
    // /opt/app/lib/<name>.
    return {here / name, here.parent_path() / "lib" / name};
}

}  // namespace

void* module_entry(const char* name, const char* entry, std::string& why_not) {
    std::string errors;
    for (const auto& place : places(name)) {
        std::error_code ec;
        // An absent file adds nothing to `errors`; empty `errors` at the end therefore means that
        // no candidate existed.
        if (!std::filesystem::exists(place, ec))
            continue;
        // Never unloaded: the libraries behind a module (GTK among them) cannot be.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!module) {
            const char* e = dlerror();
            errors += std::string(errors.empty() ? "" : "; ") + (e ? e : place.string());
            continue;
        }
        // The first module that loads settles the search: without the entry it is a failure, and
        // later places are not tried.
        if (void* address = dlsym(module, entry))
            return address;
        why_not = std::string("the module ") + place.string() + " has no " + entry;
        return nullptr;
    }
    why_not = errors.empty()
                  ? std::string("the module ") + name + " is not installed beside the engine"
                  : std::string("the module ") + name + " does not load: " + errors;
    return nullptr;
}

}  // namespace pelumo
