/*
 * Draws codes and tokens from libsodium's random generator, hashes them under a context and
 * compares texts without leaking where they differ. init_secrets() has to succeed before the other
 * functions are used.
 */
#include "server/secrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace pelumo::server {

namespace {

std::string to_hex(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex() also writes a closing NUL, so the buffer is one character longer and that
    // character is removed afterwards.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

}  // namespace

void init_secrets() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

std::string random_code() {
    std::string code = std::to_string(randombytes_uniform(1000000));
    // 42 becomes "000042". The bound of 1000000 keeps the number to six digits, so the subtraction
    // cannot wrap.
    return std::string(6 - code.size(), '0') + code;
}

std::string random_token() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return to_hex(bytes.data(), bytes.size());
}

std::string secret_hash(std::string_view context, std::string_view secret) {
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, out.size());
    // The length marks where the context ends: "ab" with "c" is hashed as "2:abc", but "a" with
    // "bc" as "1:abc".
    std::string prefix = std::to_string(context.size()) + ":";
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(prefix.data()),
                              prefix.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(context.data()),
                              context.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(secret.data()),
                              secret.size());
    crypto_generichash_final(&state, out.data(), out.size());
    return to_hex(out.data(), out.size());
}

bool same_secret(std::string_view a, std::string_view b) {
    // sodium_memcmp() reads the same number of bytes from both sides, so the sizes must match
    // first.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pelumo::server
