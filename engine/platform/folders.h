// The app's two folders on this device: the persistent data folder (stored settings, secrets, the
// content cache, recordings) and the temporary cache folder (videos), which the system may empty.
// On the desktop they follow the XDG base directories: $XDG_DATA_HOME/pelumo and
// $XDG_CACHE_HOME/pelumo, falling back to ~/.local/share/pelumo and ~/.cache/pelumo (relative XDG
// values are ignored, as the XDG rules say). `--data-dir` and `--cache-dir` override them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pelumo {

struct Folders {
    std::filesystem::path data;
    std::filesystem::path cache;
};

// Reads an environment variable; tests pass their own.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_env(const char* name);

struct FolderChoice {
    std::string data_dir;   // empty: the desktop's convention
    std::string cache_dir;  // empty: the desktop's convention
};

struct FoldersResult {
    std::optional<Folders> folders;
    std::string error;  // when the folders could not be chosen or made
};

// Chooses both folders and creates them (owner-only, 0700, where this call makes them).
FoldersResult prepare_folders(const FolderChoice& choice, const EnvLookup& env = process_env);

}  // namespace pelumo
