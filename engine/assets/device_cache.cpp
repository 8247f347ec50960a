/*
 * Keeps downloaded bundles and catalogues on disk and remembers which bundle digests matched in
 * this run. A download gets a name from temp_path(), is written there and goes through
 * commit_bundle(), which moves it to its final name. held() answers from the file's size and the
 * verified_ set, and verify_bundle() settles the unchecked case by hashing. The mutex guarding
 * verified_ is not recursive, so note_verified() and remove_bundle() must be called without
 * holding it.
 */
#include "engine/assets/device_cache.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/assets/sha256.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace pelumo {
namespace {

std::atomic<std::uint64_t> temp_counter{0};

// "a/b.c" becomes "a_b_c", so a name cannot lead into another folder. A hex digest passes
// unchanged, which prune() needs to compare file stems with digests.
std::string safe_file_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        out.push_back(ok ? c : '_');
    }
    return out.empty() ? "_" : out;
}

}  // namespace

bool write_file_atomically(const fs::path& path, std::string_view text, std::string* error) {
    // Beside the target, because a rename cannot cross file systems; process id and counter keep
    // two writers apart.
    const fs::path temp =
        path.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(temp_counter++);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot create " + temp.string();
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // ok stands last so that each call runs even after a failure and fclose() is not skipped. The
    // flush has to come before fsync(), which knows nothing of bytes still in the stdio buffer.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok)
        fs::rename(temp, path, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    // An empty file gives an empty string; nullopt is for one that cannot be opened or read.
    if (in.bad())
        return std::nullopt;
    return std::move(s).str();
}

DeviceCache::DeviceCache(fs::path root) : root_(std::move(root)) {
    std::error_code ec;
    fs::create_directories(root_ / "bundles", ec);
    fs::create_directories(root_ / "catalogs", ec);
    fs::remove_all(root_ / "tmp", ec);  // parts of downloads an earlier run did not finish
    fs::create_directories(root_ / "tmp", ec);
}

fs::path DeviceCache::bundle_path(const CatalogBundle& bundle) const {
    return root_ / "bundles" / (safe_file_name(bundle.sha256) + ".bundle");
}

DeviceCache::Held DeviceCache::held(const CatalogBundle& bundle) const {
    std::error_code ec;
    // Asked of the disk on each call, so a file deleted since its check counts as Nothing though
    // its digest is still in verified_.
    const auto size = fs::file_size(bundle_path(bundle), ec);
    if (ec || size != bundle.size)
        return Held::Nothing;
    std::lock_guard lock(mutex_);
    return verified_.count(bundle.sha256) ? Held::Verified : Held::Unchecked;
}

bool DeviceCache::verify_bundle(const CatalogBundle& bundle) const {
    switch (held(bundle)) {
        case Held::Nothing:
            return false;
        case Held::Verified:
            return true;
        case Held::Unchecked:
            break;
    }
    // A file of the right size may still hold other bytes (a damaged disk, a half-written copy
    // of the folder): it counts only once its digest matched in this run.
    const fs::path path = bundle_path(bundle);
    if (hash_observer_)
        hash_observer_(bundle);
    // A missing digest leads to removal just like a wrong one.
    if (auto digest = sha256_file_hex(path); digest && *digest == bundle.sha256) {
        note_verified(bundle);
        return true;
    }
    Log::warn("content cache: " + path.filename().string() +
              " does not match its digest; it is removed and fetched again");
    remove_bundle(bundle);
    return false;
}

void DeviceCache::set_hash_observer(std::function<void(const CatalogBundle&)> observer) {
    hash_observer_ = std::move(observer);
}

void DeviceCache::note_verified(const CatalogBundle& bundle) const {
    std::lock_guard lock(mutex_);
    verified_.insert(bundle.sha256);
}

fs::path DeviceCache::temp_path(const CatalogBundle& bundle) const {
    return root_ / "tmp" /
           (safe_file_name(bundle.sha256) + "." + std::to_string(temp_counter++) + ".part");
}

std::string DeviceCache::commit_bundle(const fs::path& temp, const CatalogBundle& bundle) const {
    std::error_code ec;
    std::string problem;
    const auto size = fs::file_size(temp, ec);
    if (ec) {
        problem = "the download left no file";
    } else if (size != bundle.size) {
        problem = "size " + std::to_string(size) + " instead of " + std::to_string(bundle.size) +
                  " bytes";
    } else if (auto digest = sha256_file_hex(temp); !digest || *digest != bundle.sha256) {
        problem = "SHA-256 does not match the catalogue";
    } else {
        // Replaces an older file of that name, if there is one.
        fs::rename(temp, bundle_path(bundle), ec);
        if (ec)
            problem = "cannot move the download into the cache: " + ec.message();
        else
            note_verified(bundle);
    }
    // After a successful rename there is nothing left here to delete; problem already holds its
    // text, so ec can be reused.
    fs::remove(temp, ec);
    return problem;
}

void DeviceCache::remove_bundle(const CatalogBundle& bundle) const {
    {
        // The record goes first, so a held() call in between sees Unchecked, not Verified, for a
        // file about to go.
        std::lock_guard lock(mutex_);
        verified_.erase(bundle.sha256);
    }
    std::error_code ec;
    fs::remove(bundle_path(bundle), ec);
}

void DeviceCache::prune(const std::set<std::string>& keep) const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_ / "bundles", ec)) {
        const auto stem = entry.path().stem().string();
        // keep holds bare digests: "ab12.bundle" has the stem "ab12". The digests of loaded
        // bundles belong in it, since later loads read payloads from these files.
        if (entry.path().extension() == ".bundle" && !keep.count(stem)) {
            std::lock_guard lock(mutex_);
            verified_.erase(stem);
            fs::remove(entry.path(), ec);
        }
    }
}

fs::path DeviceCache::catalog_path(const std::string& pack) const {
    return root_ / "catalogs" / (safe_file_name(pack) + ".json");
}

std::optional<std::string> DeviceCache::read_catalog(const std::string& pack) const {
    return read_file(catalog_path(pack));
}

bool DeviceCache::write_catalog(const std::string& pack, const std::string& text,
                                std::string* error) const {
    return write_file_atomically(catalog_path(pack), text, error);
}

}  // namespace pelumo
