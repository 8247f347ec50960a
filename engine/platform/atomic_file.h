// Crash-safe file writes for small state files (stored settings, secrets, the device id): the
// new bytes go to a temporary file in the same folder, which is flushed to disk and renamed over
// the old file; the folder is flushed too. Until the rename the old file stays whole, and after it
// the new one is, so a kill or power loss at any moment leaves one complete version.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelumo {

struct FileWriteResult {
    bool ok = false;
    std::string error;  // what failed, with the system's reason, when !ok
};

// Replaces `target` with `bytes` atomically. The file gets `mode` (owner-only by default).
FileWriteResult write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                      unsigned mode = 0600);

// Like write_file_atomically, but never replaces an existing file: when `target` already exists
// nothing is written and the result says so with `existed`. Two processes racing to create the
// same file end with exactly one of their contents.
struct FileCreateResult {
    bool ok = false;
    bool existed = false;
    std::string error;
};
FileCreateResult create_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                        unsigned mode = 0600);

struct FileReadResult {
    enum class Status { Ok, Missing, Failed };
    Status status = Status::Failed;
    std::string bytes;
    std::string error;
};
FileReadResult read_whole_file(const std::filesystem::path& path);

// Renames a damaged file to "<name>.corrupt-<n>" with the first free n, so it can be looked at
// later and a fresh file can take its place. Returns the new path, or nothing when it failed.
std::optional<std::filesystem::path> set_file_aside(const std::filesystem::path& path);

// Removes temporary files that an interrupted write of `target` left behind.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace pelumo
