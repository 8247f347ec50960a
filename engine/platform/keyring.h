// The desktop's Secret Service (through libsecret): where the secret store keeps its key when the
// session has a keyring. A key is kept as a secret of the schema "org.pelumo.SecretStoreKey" with
// the attribute "store" naming the sealed file it opens, in the default collection (the login
// keyring). Without a session bus (headless machines, services) there is no keyring. libsecret is
// loaded from its module (lib/libpelumo-keyring.so) the first time the keyring is asked; when the
// module is missing or does not load, that is logged once and every call fails with the cause.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace pelumo {

class KeyringService;

class Keyring {
public:
    static constexpr std::size_t kKeyBytes = 32;
    using Key = std::array<unsigned char, kKeyBytes>;

    // The session's keyring, or null when the session has no message bus to reach one by.
    static std::unique_ptr<Keyring> open_session();

    enum class Lookup { Found, Missing, Failed };
    // The key kept for `store`; Failed (with `error`) when the service cannot be asked or holds
    // something that is not a key.
    Lookup find(std::string_view store, Key& key, std::string& error) const;
    // Keeps `key` for `store`, replacing an older one; false with `error` when it was not kept.
    bool keep(std::string_view store, const Key& key, std::string& error) const;
    // Forgets the key for `store` (true also when there was none).
    bool forget(std::string_view store, std::string& error) const;

    ~Keyring();
    Keyring(const Keyring&) = delete;
    Keyring& operator=(const Keyring&) = delete;

private:
    Keyring();
    // The loaded service, or null with `error` set.
    const KeyringService* service(std::string& error) const;

    mutable std::unique_ptr<KeyringService> service_;
    mutable bool loaded_ = false;
    mutable std::string unavailable_;
};

}  // namespace pelumo
