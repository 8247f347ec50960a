#include "engine/platform/secret_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"

namespace pelumo {
namespace {

using nlohmann::json;

// File layout: magic (8 bytes, also the associated data) | nonce (24) | sealed JSON object.
constexpr std::string_view kMagic = "PLMSEC1\n";
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(SecretStore::kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// A byte buffer wiped when it goes away, for plain text of secrets.
struct WipedBuffer {
    std::vector<unsigned char> bytes;
    explicit WipedBuffer(std::size_t n) : bytes(n) {}
    ~WipedBuffer() {
        if (!bytes.empty())
            sodium_memzero(bytes.data(), bytes.size());
    }
};

void wipe(std::string& s) {
    if (!s.empty())
        sodium_memzero(s.data(), s.size());
}

std::string mode_text(mode_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

}  // namespace

SecretStore::SecretStore(std::filesystem::path file, std::filesystem::path key_file,
                         std::unique_ptr<Keyring> keyring)
    : file_(std::move(file)), key_file_(std::move(key_file)), keyring_(std::move(keyring)) {
    if (sodium_init() < 0) {
        Log::error("secret store: libsodium could not start; secrets are unavailable");
        return;
    }
    remove_stale_temporaries(file_);
    remove_stale_temporaries(key_file_);
    usable_ = load_key();
    if (usable_)
        load();
}

SecretStore::~SecretStore() {
    sodium_memzero(key_.data(), key_.size());
    for (auto& [key, value] : values_) wipe(value);
}

bool SecretStore::load_key() {
    if (keyring_) {
        if (std::optional<bool> had = key_from_keyring())
            return *had;
    }
    return load_key_file();
}

std::optional<bool> SecretStore::key_from_keyring() {
    std::error_code ec;
    const std::string id = std::filesystem::absolute(file_, ec).lexically_normal().string();
    const std::string where = key_file_.string();
    std::string error;
    Keyring::Key found{};
    switch (keyring_->find(id, found, error)) {
        case Keyring::Lookup::Found: {
            std::memcpy(key_.data(), found.data(), kKeyBytes);
            sodium_memzero(found.data(), found.size());
            in_keyring_ = true;
            if (!std::filesystem::exists(key_file_, ec))
                return true;
            // A move that stopped before the file went: the keyring holds the key now.
            std::array<unsigned char, kKeyBytes> kept = key_;
            const bool same =
                load_key_file() && sodium_memcmp(kept.data(), key_.data(), kKeyBytes) == 0;
            key_ = kept;
            sodium_memzero(kept.data(), kept.size());
            if (same) {
                std::filesystem::remove(key_file_, ec);
                Log::info("secret store: removed " + where + ", the key is in the desktop keyring");
            } else {
                Log::warn("secret store: " + where +
                          " holds another key than the desktop keyring; the keyring's is used");
            }
            return true;
        }
        case Keyring::Lookup::Failed:
            Log::warn("secret store: the desktop keyring cannot be used (" + error +
                      "); the key stays in " + where);
            return std::nullopt;
        case Keyring::Lookup::Missing:
            break;
    }
    if (std::filesystem::exists(key_file_, ec)) {
        // A key kept in the file so far moves to the keyring, and the file goes once the keyring
        // gives the key back.
        if (!load_key_file())
            return false;
        Keyring::Key key = key_;
        const bool kept = keyring_->keep(id, key, error);
        Keyring::Key back{};
        const bool checked = kept && keyring_->find(id, back, error) == Keyring::Lookup::Found &&
                             sodium_memcmp(back.data(), key.data(), kKeyBytes) == 0;
        sodium_memzero(key.data(), key.size());
        sodium_memzero(back.data(), back.size());
        if (!checked) {
            Log::warn("secret store: the key could not move to the desktop keyring (" + error +
                      "); it stays in " + where);
            return true;
        }
        std::filesystem::remove(key_file_, ec);
        in_keyring_ = true;
        Log::info("secret store: the key moved from " + where + " to the desktop keyring");
        return true;
    }
    crypto_aead_xchacha20poly1305_ietf_keygen(key_.data());
    Keyring::Key key = key_;
    const bool kept = keyring_->keep(id, key, error);
    sodium_memzero(key.data(), key.size());
    if (!kept) {
        sodium_memzero(key_.data(), key_.size());
        Log::warn("secret store: the desktop keyring did not keep a new key (" + error +
                  "); it goes to " + where);
        return std::nullopt;
    }
    in_keyring_ = true;
    Log::info("secret store: made a new key in the desktop keyring");
    return true;
}

bool SecretStore::load_key_file() {
    const std::string where = key_file_.string();
    int fd = ::open(key_file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        std::array<unsigned char, kKeyBytes> fresh{};
        crypto_aead_xchacha20poly1305_ietf_keygen(fresh.data());
        FileCreateResult made = create_file_atomically(
            key_file_, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()),
            0600);
        sodium_memzero(fresh.data(), fresh.size());
        if (!made.ok && !made.existed) {
            Log::error("secret store: cannot create the key file: " + made.error);
            return false;
        }
        if (made.ok)
            Log::info("secret store: made a new key in " + where);
        // Read it back, also when another process made it first.
        fd = ::open(key_file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        Log::error("secret store: cannot open the key file " + where + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    std::string refusal;
    if (!ok) {
        refusal = std::string("cannot check it: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        refusal = "it is not a plain file";
    } else if (st.st_uid != ::geteuid()) {
        refusal = "it belongs to another user";
    } else if ((st.st_mode & 077) != 0) {
        refusal =
            "others may read or change it (mode " + mode_text(st.st_mode) + "; it must be 0600)";
    } else if (st.st_size != static_cast<off_t>(kKeyBytes)) {
        refusal = "it does not hold a key of " + std::to_string(kKeyBytes) + " bytes";
    }
    if (refusal.empty()) {
        std::size_t got = 0;
        while (got < kKeyBytes) {
            ssize_t n = ::read(fd, key_.data() + got, kKeyBytes - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got != kKeyBytes)
            refusal = "it could not be read whole";
    }
    ::close(fd);
    if (!refusal.empty()) {
        sodium_memzero(key_.data(), key_.size());
        Log::error("secret store: the key file " + where + " is refused: " + refusal +
                   "; secrets are unavailable");
        return false;
    }
    return true;
}

void SecretStore::load() {
    FileReadResult read = read_whole_file(file_);
    if (read.status == FileReadResult::Status::Missing)
        return;
    if (read.status == FileReadResult::Status::Failed) {
        Log::error("secret store: " + read.error + "; no secrets are available");
        return;
    }
    const std::string& data = read.bytes;
    std::string problem;
    if (data.size() < kMagic.size() + kNonceBytes + kTagBytes ||
        std::string_view(data).substr(0, kMagic.size()) != kMagic) {
        problem = "it is not a secret store file";
    }
    if (problem.empty()) {
        const auto* nonce = reinterpret_cast<const unsigned char*>(data.data() + kMagic.size());
        const auto* sealed = nonce + kNonceBytes;
        const std::size_t sealed_len = data.size() - kMagic.size() - kNonceBytes;
        WipedBuffer plain(sealed_len - kTagBytes);
        unsigned long long plain_len = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                plain.bytes.data(), &plain_len, nullptr, sealed, sealed_len,
                reinterpret_cast<const unsigned char*>(kMagic.data()), kMagic.size(), nonce,
                key_.data()) != 0) {
            problem =
                "it does not open with this key (another key, or the file was damaged or "
                "altered)";
        } else {
            json doc = json::parse(plain.bytes.begin(), plain.bytes.begin() + plain_len, nullptr,
                                   /*allow_exceptions=*/false);
            if (!doc.is_object()) {
                problem = "its contents have the wrong shape";
            } else {
                for (auto& [key, value] : doc.items()) {
                    if (!value.is_string()) {
                        problem = "its contents have the wrong shape";
                        break;
                    }
                }
            }
            if (problem.empty()) {
                for (auto& [key, value] : doc.items()) {
                    values_.emplace(key, value.get_ref<std::string&>());
                    wipe(value.get_ref<std::string&>());
                }
            } else {
                for (auto& [key, value] : doc.items()) {
                    if (value.is_string())
                        wipe(value.get_ref<std::string&>());
                }
            }
        }
    }
    if (problem.empty())
        return;
    values_.clear();
    auto aside = set_file_aside(file_);
    Log::error("secret store: " + file_.string() + " cannot be used: " + problem + "; " +
               (aside ? "moved to " + aside->string() : std::string("could not move it aside")) +
               "; no secrets are available");
}

std::optional<std::string> SecretStore::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

std::string SecretStore::get_string(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string(fallback) : it->second;
}

bool SecretStore::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

bool SecretStore::set(std::string_view key, std::string_view value) {
    if (!usable_) {
        Log::error("secret store: \"" + std::string(key) +
                   "\" was not stored because the store has no usable key");
        return false;
    }
    try {
        (void)json(key).dump();
        (void)json(value).dump();
    } catch (const json::exception&) {
        Log::error("secret store: \"" + std::string(key) + "\" was refused: not valid UTF-8");
        return false;
    }
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else if (it->second != value) {
        wipe(it->second);
        it->second.assign(value);
    } else {
        return true;
    }
    dirty_ = true;
    return true;
}

bool SecretStore::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end())
        return false;
    wipe(it->second);
    values_.erase(it);
    dirty_ = true;
    return true;
}

bool SecretStore::save() {
    if (!dirty_)
        return true;
    if (!usable_) {
        Log::error("secret store: not saved because the store has no usable key");
        return false;
    }
    json doc = json::object();
    for (const auto& [key, value] : values_) doc[key] = value;
    std::string plain = doc.dump();
    for (auto& [key, value] : doc.items()) wipe(value.get_ref<std::string&>());

    std::string out(kMagic.size() + kNonceBytes + plain.size() + kTagBytes, '\0');
    std::memcpy(out.data(), kMagic.data(), kMagic.size());
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + kMagic.size());
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long sealed_len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &sealed_len, reinterpret_cast<const unsigned char*>(plain.data()),
        plain.size(), reinterpret_cast<const unsigned char*>(kMagic.data()), kMagic.size(), nullptr,
        nonce, key_.data());
    wipe(plain);
    out.resize(kMagic.size() + kNonceBytes + sealed_len);

    FileWriteResult written = write_file_atomically(file_, out, 0600);
    if (!written.ok) {
        Log::error("secret store: save failed: " + written.error);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace pelumo
