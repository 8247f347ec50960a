// Builds a content pack from a source tree: reads and checks every source, makes narration,
// packs one bundle per source folder and writes the catalogue. The same sources give the same
// bytes. Nothing is written when a source is bad.
//
//   OUT/catalog.json            the catalogue (written last, atomically)
//   OUT/bundles/NAME_HASH.bundle
//   OUT/ClassTable.json         the class table as a plain file, when the pack has one
#pragma once

#include <filesystem>
#include <string>

#include "engine/assets/catalog.h"
#include "tools/content/content_source.h"

namespace Tool {

struct BuildOptions {
    std::filesystem::path source;
    std::filesystem::path out;
    std::filesystem::path element_paths;  // empty: no element-path check
    std::string espeak = "espeak-ng";
    // The logic as a code module: packed at "Assets/HotRes/Code/hotfix.bytes" (bundle "code") with
    // its detached signature at "Assets/HotRes/Code/hotfix.bytes.sig" (bundle "codesig"), made
    // with the secret key in `signing_key` (see code_signing.h). Both empty: no module.
    std::filesystem::path code_module{};
    std::filesystem::path signing_key{};
    std::string ffmpeg = "ffmpeg";
};

struct BuildResult {
    bool ok = false;
    pelumo::Catalog catalog;
    std::size_t bytes_written = 0;
};

// Checks only (build without writing) when `out` is empty.
BuildResult build_pack(const BuildOptions& options, Problems& problems);

}  // namespace Tool
