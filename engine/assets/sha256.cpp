/*
 * Computes SHA-256 digests of memory or files and writes them as lower-case hex, and checks
 * whether a text has the form of such a digest. Memory is hashed in one call, files in a stream of
 * chunks, and both give the same text for the same bytes.
 */
#include "engine/assets/sha256.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <fstream>

namespace pelumo {
namespace {

void ensure_sodium() {
    // sodium_init() is idempotent and thread-safe; it only picks the fastest implementations.
    static const int ready = sodium_init();
    (void)ready;
}

std::string to_hex(const unsigned char* digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(crypto_hash_sha256_BYTES * 2, '0');
    // Each byte gives two digits, high half first: 0xa7 becomes "a7", and 32 bytes become 64
    // digits.
    for (std::size_t i = 0; i < crypto_hash_sha256_BYTES; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    return out;
}

}  // namespace

std::string sha256_hex(std::span<const std::byte> bytes) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return to_hex(digest);
}

std::string sha256_hex(std::string_view bytes) {
    // Views the characters as bytes without copying them.
    return sha256_hex(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
    ensure_sodium();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // A fixed 64 KiB buffer keeps memory use constant for large bundles.
    std::array<char, 1 << 16> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The final short read fails the stream but still holds bytes to hash. An empty file adds
        // none and gets the digest of empty input.
        const auto got = in.gcount();
        if (got > 0) {
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(got));
        }
    }
    // Without this check, a read error midway would yield a well-formed digest of only part of the
    // file.
    if (in.bad())
        return std::nullopt;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return to_hex(digest);
}

bool is_sha256_hex(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        // The cast matters because isxdigit is undefined for negative char values. Upper case
        // passes too, so a text comparison with a computed digest needs matching case.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

}  // namespace pelumo
