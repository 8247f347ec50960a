/*
 * Picks the data and cache folders, makes their paths absolute and creates them where needed. Each
 * is decided separately: an explicit choice wins, then the XDG variable, then a place below the
 * home folder. The result carries folders only when both are usable, and otherwise the error of
 * the first step that failed.
 */
#include "engine/platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace pelumo {
namespace {

namespace fs = std::filesystem;

// An empty HOME counts as unset, and the user's entry in the password database is the fallback.
std::optional<fs::path> home_folder(const EnvLookup& env) {
    if (auto home = env("HOME"); home && !home->empty())
        return fs::path(*home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
        return fs::path(pw->pw_dir);
    }
    return std::nullopt;
}

// $VAR/pelumo when VAR holds an absolute path, otherwise ~/fallback/pelumo.
std::optional<fs::path> xdg_folder(const EnvLookup& env, const char* var, const char* fallback) {
    if (auto value = env(var); value && !value->empty() && fs::path(*value).is_absolute()) {
        return fs::path(*value) / "pelumo";
    }
    auto home = home_folder(env);
    if (!home)
        return std::nullopt;
    // With the home folder /home/user and the fallback ".cache" this gives
    // /home/user/.cache/pelumo.
    return *home / fallback / "pelumo";
}

bool make_folder(const fs::path& dir, std::string& error) {
    std::error_code ec;
    // A folder that already exists is taken as it is, so permissions its owner chose are not
    // changed.
    if (fs::is_directory(dir, ec))
        return true;
    // create_directories() also returns false, without an error, when the folder exists by now,
    // perhaps made by another process; only false together with an error is a failure.
    if (!fs::create_directories(dir, ec) && ec) {
        error = "cannot create the folder " + dir.string() + ": " + ec.message();
        return false;
    }
    // Applies to the last folder alone; parents created on the way keep the default mode.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (!fs::is_directory(dir, ec)) {
        error = dir.string() + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    // Copied because a later change to the environment may invalidate getenv()'s pointer. A
    // variable that is set but empty gives an empty string, not nullopt, so callers test for both.
    return std::string(value);
}

FoldersResult prepare_folders(const FolderChoice& choice, const EnvLookup& env) {
    FoldersResult result;
    Folders f;
    std::optional<fs::path> data = choice.data_dir.empty()
                                       ? xdg_folder(env, "XDG_DATA_HOME", ".local/share")
                                       : std::optional<fs::path>(choice.data_dir);
    std::optional<fs::path> cache = choice.cache_dir.empty()
                                        ? xdg_folder(env, "XDG_CACHE_HOME", ".cache")
                                        : std::optional<fs::path>(choice.cache_dir);
    // Only a folder left to convention can be missing here; with both given explicitly, the home
    // folder is never looked up.
    if (!data || !cache) {
        result.error = "no home folder is known; give --data-dir and --cache-dir";
        return result;
    }
    std::error_code ec;
    auto tidy = [&ec](const fs::path& p) {
        // From /work, "a/../b/" becomes "/work/b/", whose file name is empty, so the step below
        // trims it to "/work/b". The root "/" has no relative part and stays as it is.
        fs::path out = fs::absolute(p, ec).lexically_normal();
        if (out.has_relative_path() && out.filename().empty())
            out = out.parent_path();
        return out;
    };
    f.data = tidy(*data);
    f.cache = tidy(*cache);
    if (!make_folder(f.data, result.error) || !make_folder(f.cache, result.error))
        return result;
    result.folders = std::move(f);
    return result;
}

}  // namespace pelumo
