/*
 * Passes key lookups, storage and removal on to a keyring service that is linked in or taken from
 * a module. Each operation goes through service(), which tries to obtain the service at the first
 * call and remembers the outcome, so later calls get the same service or the same error. That
 * state is filled in without a lock, so first use must not race between threads.
 */
#include "engine/platform/keyring.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/module_loader.h"
#include "engine/platform/keyring_service.h"

#ifdef PELUMO_KEYRING_LINKED
extern "C" pelumo::KeyringService* pelumo_new_libsecret_keyring();
#endif

namespace pelumo {

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// KeyringService type to delete it, and the header only declares that type.
Keyring::Keyring() = default;
Keyring::~Keyring() = default;

std::unique_ptr<Keyring> Keyring::open_session() {
    // libsecret would otherwise try to start a bus of its own (X11 autolaunch).
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as no bus.
    if (!bus || !*bus)
        return nullptr;
    return std::unique_ptr<Keyring>(new Keyring());
}

const KeyringService* Keyring::service(std::string& error) const {
    if (!loaded_) {
        // Set before the attempt, so a failed load is neither retried nor logged again.
        loaded_ = true;
#ifdef PELUMO_KEYRING_LINKED
        service_.reset(pelumo_new_libsecret_keyring());
#else
        std::string why_not;
        const auto entry = reinterpret_cast<NewKeyringServiceFn>(
            module_entry(kKeyringModuleName, kKeyringModuleEntry, why_not));
        if (entry)
            service_.reset(entry());
        else
            unavailable_ = "the desktop keyring is not available: " + why_not;
#endif
        if (!service_)
            Log::error("keyring: " + unavailable_);
    }
    // The remembered cause is handed out on each failing call, not just the first; on success
    // error is left untouched here.
    if (!service_)
        error = unavailable_;
    return service_.get();
}

Keyring::Lookup Keyring::find(std::string_view store, Key& key, std::string& error) const {
    const KeyringService* s = service(error);
    // Without a service the answer is Failed, not Missing, so callers can tell a keyring that
    // cannot be asked from one that holds no key.
    return s ? s->find(std::string(store), key, error) : Lookup::Failed;
}

bool Keyring::keep(std::string_view store, const Key& key, std::string& error) const {
    const KeyringService* s = service(error);
    return s && s->keep(std::string(store), key, error);
}

bool Keyring::forget(std::string_view store, std::string& error) const {
    const KeyringService* s = service(error);
    return s && s->forget(std::string(store), error);
}

}  // namespace pelumo
