// Random verification codes and sign-in tokens, and the one-way hashes under which they are
// stored (libsodium). The database never holds a code or a token in the clear.
#pragma once

#include <string>
#include <string_view>

namespace pelumo::server {

// Initialises libsodium; throws when it cannot. Safe to call more than once.
void init_secrets();

// Six decimal digits, uniformly distributed ("000000" to "999999").
std::string random_code();

// 256 random bits as 64 lowercase hex characters.
std::string random_token();

// BLAKE2b-256 of `context` and `secret`, as hex. The context keeps hashes of different kinds
// of secret apart.
std::string secret_hash(std::string_view context, std::string_view secret);

// Compares two equally long texts in constant time.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace pelumo::server
