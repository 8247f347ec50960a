// The desktop keyring on libsecret (the module lib/libpelumo-keyring.so, see keyring_service.h).
#include <libsecret/secret.h>
#include <sodium.h>

#include <cstring>

#include "engine/platform/keyring_service.h"

namespace pelumo {
namespace {

const SecretSchema* key_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.pelumo.SecretStoreKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"store", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Takes ownership of a GError and gives its message.
std::string take_message(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return text;
}

class LibsecretKeyring final : public KeyringService {
public:
    Keyring::Lookup find(const std::string& store, Keyring::Key& key,
                         std::string& error) const override {
        GError* failure = nullptr;
        gchar* hex = secret_password_lookup_sync(key_schema(), nullptr, &failure, "store",
                                                 store.c_str(), nullptr);
        if (failure) {
            error = take_message(failure);
            return Keyring::Lookup::Failed;
        }
        if (!hex)
            return Keyring::Lookup::Missing;
        size_t got = 0;
        const bool ok = sodium_hex2bin(key.data(), key.size(), hex, std::strlen(hex), nullptr, &got,
                                       nullptr) == 0 &&
                        got == key.size() && std::strlen(hex) == 2 * key.size();
        secret_password_free(hex);  // wipes it
        if (!ok) {
            sodium_memzero(key.data(), key.size());
            error = "the keyring holds something that is not a key for this store";
            return Keyring::Lookup::Failed;
        }
        return Keyring::Lookup::Found;
    }

    bool keep(const std::string& store, const Keyring::Key& key,
              std::string& error) const override {
        char hex[2 * Keyring::kKeyBytes + 1];
        sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
        GError* failure = nullptr;
        const gboolean kept = secret_password_store_sync(
            key_schema(), SECRET_COLLECTION_DEFAULT, "pelumo: key of the secret store", hex,
            nullptr, &failure, "store", store.c_str(), nullptr);
        sodium_memzero(hex, sizeof hex);
        if (failure) {
            error = take_message(failure);
            return false;
        }
        if (!kept) {
            error = "the keyring did not keep it";
            return false;
        }
        return true;
    }

    bool forget(const std::string& store, std::string& error) const override {
        GError* failure = nullptr;
        secret_password_clear_sync(key_schema(), nullptr, &failure, "store", store.c_str(),
                                   nullptr);
        if (failure) {
            error = take_message(failure);
            return false;
        }
        return true;
    }
};

}  // namespace
}  // namespace pelumo

extern "C" pelumo::KeyringService* pelumo_new_libsecret_keyring() {
    return new pelumo::LibsecretKeyring();
}
