#include "engine/platform/keyring.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace

std::unique_ptr<Keyring> Keyring::open_session() {
    // libsecret would otherwise try to start a bus of its own (X11 autolaunch).
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        return nullptr;
    return std::unique_ptr<Keyring>(new Keyring());
}

Keyring::Lookup Keyring::find(std::string_view store, Key& key, std::string& error) const {
    const std::string name(store);
    GError* failure = nullptr;
    gchar* hex = secret_password_lookup_sync(key_schema(), nullptr, &failure, "store", name.c_str(),
                                             nullptr);
    if (failure) {
        error = take_message(failure);
        return Lookup::Failed;
    }
    if (!hex)
        return Lookup::Missing;
    size_t got = 0;
    const bool ok = sodium_hex2bin(key.data(), key.size(), hex, std::strlen(hex), nullptr, &got,
                                   nullptr) == 0 &&
                    got == key.size() && std::strlen(hex) == 2 * key.size();
    secret_password_free(hex);  // wipes it
    if (!ok) {
        sodium_memzero(key.data(), key.size());
        error = "the keyring holds something that is not a key for this store";
        return Lookup::Failed;
    }
    return Lookup::Found;
}

bool Keyring::keep(std::string_view store, const Key& key, std::string& error) const {
    const std::string name(store);
    char hex[2 * kKeyBytes + 1];
    sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
    GError* failure = nullptr;
    const gboolean kept = secret_password_store_sync(
        key_schema(), SECRET_COLLECTION_DEFAULT, "pelumo: key of the secret store", hex, nullptr,
        &failure, "store", name.c_str(), nullptr);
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

bool Keyring::forget(std::string_view store, std::string& error) const {
    const std::string name(store);
    GError* failure = nullptr;
    secret_password_clear_sync(key_schema(), nullptr, &failure, "store", name.c_str(), nullptr);
    if (failure) {
        error = take_message(failure);
        return false;
    }
    return true;
}

}  // namespace pelumo
