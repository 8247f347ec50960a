/*
 * Stores an Ed25519 secret key as hex text and later reads it back to sign bytes, so the writing
 * and reading halves must agree on that format. Each public function starts libsodium before using
 * it and reports failure through `why`.
 */
#include "tools/content/code_signing.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace Tool {

namespace fs = std::filesystem;

namespace {

// sodium_bin2hex also writes a terminating zero, hence the extra character that is dropped again:
// 64 bytes need 129, and 128 remain.
std::string to_hex(const unsigned char* data, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

bool write_owner_only(const fs::path& path, const std::string& text) {
    // O_EXCL makes creation fail if the file has appeared since the caller looked, and the mode
    // applies from the moment it exists.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as failure, as does data that cannot be flushed to disk.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                    ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<std::string> make_signing_key(const fs::path& key_file, std::string& why) {
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) {
        why = "libsodium does not start";
        return std::nullopt;
    }
    if (fs::exists(key_file)) {
        why = key_file.string() + " exists already; a key is never overwritten";
        return std::nullopt;
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const std::string secret = to_hex(sk, sizeof sk) + "\n";
    sodium_memzero(sk, sizeof sk);
    if (!write_owner_only(key_file, secret)) {
        why = "cannot write " + key_file.string();
        return std::nullopt;
    }
    // The public file is written only once the secret one is complete.
    const std::string pub = to_hex(pk, sizeof pk);
    std::ofstream(key_file.string() + ".pub", std::ios::trunc) << pub << "\n";
    return pub;
}

std::optional<std::vector<std::uint8_t>> sign_detached(const std::vector<std::uint8_t>& bytes,
                                                       const fs::path& key_file, std::string& why) {
    if (sodium_init() < 0) {
        why = "libsodium does not start";
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(key_file.c_str(), &st) != 0) {
        why = key_file.string() + " cannot be read";
        return std::nullopt;
    }
    // Any group or other bit refuses the key: 0600 and 0400 pass, 0640 does not.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        why = key_file.string() + " can be read by others; make it owner-only (chmod 600)";
        return std::nullopt;
    }
    std::ifstream in(key_file);
    std::string hex;
    in >> hex;
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    std::size_t len = 0;
    // With no end pointer, a stray character fails the decoding. The length test catches valid but
    // shorter hex, such as the 64-digit public key, which gives 32 bytes.
    if (sodium_hex2bin(sk, sizeof sk, hex.data(), hex.size(), nullptr, &len, nullptr) != 0 ||
        len != sizeof sk) {
        why = key_file.string() + " does not hold a signing key (128 hexadecimal digits)";
        return std::nullopt;
    }
    std::vector<std::uint8_t> signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(), sk);
    sodium_memzero(sk, sizeof sk);
    sodium_memzero(hex.data(), hex.size());
    return signature;
}

}  // namespace Tool
