// What the desktop keyring does, as the libsecret module (lib/libpelumo-keyring.so, see
// libsecret_keyring.cpp) implements it; Keyring loads the module the first time it is asked and
// forwards to it. libsecret brings GLib, GIO and libgcrypt, which a run that never asks the
// keyring (headless, no session bus) does not map. Only the standard library crosses this line.
#pragma once

#include <string>

#include "engine/platform/keyring.h"

namespace pelumo {

class KeyringService {
public:
    virtual ~KeyringService() = default;
    virtual Keyring::Lookup find(const std::string& store, Keyring::Key& key,
                                 std::string& error) const = 0;
    virtual bool keep(const std::string& store, const Keyring::Key& key,
                      std::string& error) const = 0;
    virtual bool forget(const std::string& store, std::string& error) const = 0;
};

// The module's entry: a new service, owned by the caller.
inline constexpr const char* kKeyringModuleName = "libpelumo-keyring.so";
inline constexpr const char* kKeyringModuleEntry = "pelumo_new_libsecret_keyring";
using NewKeyringServiceFn = KeyringService* (*)();

}  // namespace pelumo
