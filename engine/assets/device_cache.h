// The device's content cache, a folder in the persistent data folder:
//   bundles/<sha256>.bundle   verified bundles, named by their digest
//   catalogs/<pack>.json      the last catalogue brought in for each remote pack
//   tmp/                      downloads in progress (emptied when the cache opens)
// A bundle enters the cache only complete and verified (written under a temporary name, checked,
// then renamed); a catalogue is replaced by writing a temporary file, flushing it to disk and
// renaming it over the old one. A cached bundle counts as present once its digest matched in this
// run (when it was committed, read, or checked by `verify_bundle`, which the asset system runs on
// its worker so that no frame waits for the hashing). Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "engine/assets/catalog.h"

namespace pelumo {

class DeviceCache {
public:
    explicit DeviceCache(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path bundle_path(const CatalogBundle& bundle) const;
    // What the cache holds for a bundle, known without reading the file.
    enum class Held {
        Nothing,    // no file, or one of another size
        Unchecked,  // a file of the right size whose digest has not been checked in this run
        Verified,   // a file whose digest matched in this run
    };
    Held held(const CatalogBundle& bundle) const;
    // True when the cache holds this bundle with the catalogue's size and digest. A file not
    // checked in this run is hashed now (it reads the whole file: work for the worker thread);
    // a file that does not match is removed, so it is fetched again.
    bool verify_bundle(const CatalogBundle& bundle) const;
    // Called with each cached file `verify_bundle` hashes, on the thread that hashes it.
    void set_hash_observer(std::function<void(const CatalogBundle&)> observer);
    // Records that the cached file of `bundle` matched its digest in this run.
    void note_verified(const CatalogBundle& bundle) const;
    // A fresh temporary file name for a download of `bundle`.
    std::filesystem::path temp_path(const CatalogBundle& bundle) const;
    // Checks that `temp` has the bundle's size and digest and moves it into the cache. Deletes
    // `temp` in every case; returns the problem, empty on success.
    std::string commit_bundle(const std::filesystem::path& temp, const CatalogBundle& bundle) const;
    // Removes a cached bundle (one found damaged when read).
    void remove_bundle(const CatalogBundle& bundle) const;
    // Deletes every cached bundle whose digest is not in `keep`.
    void prune(const std::set<std::string>& keep) const;

    std::optional<std::string> read_catalog(const std::string& pack) const;
    // Atomic replacement; false with `error` set when the file could not be written.
    bool write_catalog(const std::string& pack, const std::string& text, std::string* error) const;

private:
    std::filesystem::path catalog_path(const std::string& pack) const;
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::set<std::string> verified_;  // digests whose cached file matched in this run
    std::function<void(const CatalogBundle&)> hash_observer_;
};

// Writes `text` to `path` atomically: a temporary file beside it, flushed to disk, renamed over
// `path`. The old file stays valid until the rename.
bool write_file_atomically(const std::filesystem::path& path, std::string_view text,
                           std::string* error);
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace pelumo
