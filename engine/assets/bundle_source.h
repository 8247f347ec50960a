// Where one bundle of a pack comes from and where it is read: a built-in bundle is a file of the
// app's own pack folder; a remote bundle is fetched from its URL into the device cache.
#pragma once

#include <filesystem>
#include <string>

#include "engine/assets/catalog.h"

namespace pelumo {

struct BundleSource {
    std::string pack;
    bool remote = false;
    CatalogBundle bundle;
    std::string url;             // remote bundles
    std::filesystem::path path;  // the file to read (in the cache for remote bundles)

    // Identifies the bundle's contents within its pack.
    std::string key() const { return pack + "/" + bundle.sha256; }
};

}  // namespace pelumo
