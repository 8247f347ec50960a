// The protected store for credentials (the sign-in tokens): strings by key, kept encrypted at
// rest. The whole store is one sealed box (XChaCha20-Poly1305 from libsodium, a fresh random nonce
// per save), so the file shows neither the values nor the key names. The 32-byte key, made once
// from random bytes, lives in the desktop's keyring when the store is given one that answers
// (so a copy of the data folder does not carry it); otherwise in a separate file that only the
// owner may read (mode 0600). A key found in that file moves into the keyring, and the file is
// deleted once the keyring gives the key back.
//
// A key file that others can read or write, or that belongs to another user, is refused: the
// store then holds nothing and refuses to store anything, with an error in the log saying why.
// A store file that does not open with the key (another key, a damaged or altered file) is set
// aside as "<name>.corrupt-<n>" and reads as empty; the log says so, never what was in it.
// Values never appear in the log. Saves are atomic like the stored settings'. Main thread only.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/keyring.h"

namespace pelumo {

class SecretStore {
public:
    static constexpr std::size_t kKeyBytes = 32;

    // Opens the store in `file`, sealed with the key kept in `keyring` (when given and usable) or
    // in `key_file`; a missing key is made.
    SecretStore(std::filesystem::path file, std::filesystem::path key_file,
                std::unique_ptr<Keyring> keyring = nullptr);
    ~SecretStore();
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    // False when the key could not be had; the store is then empty and refuses writes.
    bool usable() const { return usable_; }
    // True when the key is kept in the desktop's keyring, false when in the key file.
    bool key_in_keyring() const { return in_keyring_; }

    std::optional<std::string> get(std::string_view key) const;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;
    bool has(std::string_view key) const;
    bool set(std::string_view key, std::string_view value);
    bool remove(std::string_view key);

    // Seals and writes the store atomically (nothing to do when nothing changed).
    bool save();

private:
    bool load_key();
    // The key from the keyring, moved there from the file or made there; nullopt when the
    // keyring cannot be used and the file is to be used instead.
    std::optional<bool> key_from_keyring();
    bool load_key_file();
    void load();

    std::filesystem::path file_;
    std::filesystem::path key_file_;
    std::unique_ptr<Keyring> keyring_;
    std::array<unsigned char, kKeyBytes> key_{};
    std::map<std::string, std::string, std::less<>> values_;
    bool usable_ = false;
    bool dirty_ = false;
    bool in_keyring_ = false;
};

}  // namespace pelumo
