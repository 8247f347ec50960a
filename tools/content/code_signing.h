// Signing the logic's code module at content-build time (Ed25519, libsodium). A key file holds
// the 64-byte secret key as 128 hexadecimal digits on one line and is written owner-only; the
// public key (64 hexadecimal digits) is what the app's configuration holds (`module_public_key`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tool {

// Makes a new key pair: the secret key into `key_file` (owner-only, not overwritten when it
// exists) and the public key, as hex, into `key_file` + ".pub". The public key, or nothing with
// the reason in `why`.
std::optional<std::string> make_signing_key(const std::filesystem::path& key_file,
                                            std::string& why);
// The detached signature (64 bytes) of `bytes` under the secret key in `key_file`, or nothing
// with the reason in `why`.
std::optional<std::vector<std::uint8_t>> sign_detached(const std::vector<std::uint8_t>& bytes,
                                                       const std::filesystem::path& key_file,
                                                       std::string& why);

}  // namespace Tool
