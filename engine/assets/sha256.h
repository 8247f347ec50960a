// SHA-256 digests (libsodium) as lower-case hex, for verifying content bundles and catalogues.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelumo {

// The digest of `bytes`, 64 lower-case hex digits.
std::string sha256_hex(std::span<const std::byte> bytes);
std::string sha256_hex(std::string_view bytes);
// The digest of a file's contents, or nullopt when it cannot be read.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);
// True for 64 hex digits (either case).
bool is_sha256_hex(std::string_view text);

}  // namespace pelumo
