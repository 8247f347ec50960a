// The protected store for credentials (the sign-in tokens): strings by key, kept encrypted at
// rest. The whole store is one sealed box (XChaCha20-Poly1305 from libsodium, a fresh random nonce
// per save), so the file shows neither the values nor the key names. The 32-byte key lives in a
// separate file that only the owner may read (mode 0600), made once from random bytes.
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
#include <optional>
#include <string>
#include <string_view>

namespace pelumo {

class SecretStore {
public:
    static constexpr std::size_t kKeyBytes = 32;

    // Opens the store in `file`, sealed with the key in `key_file`; a missing key file is created.
    SecretStore(std::filesystem::path file, std::filesystem::path key_file);
    ~SecretStore();
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    // False when the key could not be had; the store is then empty and refuses writes.
    bool usable() const { return usable_; }

    std::optional<std::string> get(std::string_view key) const;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;
    bool has(std::string_view key) const;
    bool set(std::string_view key, std::string_view value);
    bool remove(std::string_view key);

    // Seals and writes the store atomically (nothing to do when nothing changed).
    bool save();

private:
    bool load_key();
    void load();

    std::filesystem::path file_;
    std::filesystem::path key_file_;
    std::array<unsigned char, kKeyBytes> key_{};
    std::map<std::string, std::string, std::less<>> values_;
    bool usable_ = false;
    bool dirty_ = false;
};

}  // namespace pelumo
