// Test helpers for the asset system: packs written from a few in-memory assets, a frame loop to
// run until a handle is done, the test support's stub server serving a folder, and its temporary
// folders.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_system.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/catalog.h"
#include "engine/assets/sha256.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "support/stub_server.h"
#include "support/temp_dir.h"

namespace pelumo::test {

namespace fs = std::filesystem;

struct TestAsset {
    std::string address;
    std::string type;
    std::string bytes;
    std::vector<std::string> labels = {};
    nlohmann::json meta = nullptr;
};

struct TestBundle {
    std::string name;
    std::vector<TestAsset> assets;
    std::vector<std::string> deps = {};
};

inline void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `dir`/catalog.json and `dir`/bundles/<name>.bundle; returns the catalogue.
inline Catalog write_pack(const fs::path& dir, const std::vector<TestBundle>& bundles,
                          const std::string& version = "1") {
    std::vector<CatalogBundle> cat_bundles;
    std::vector<CatalogAsset> cat_assets;
    for (const auto& b : bundles) {
        BundleWriter writer;
        for (const auto& a : b.assets) {
            writer.add(a.address, a.address, a.type,
                       std::as_bytes(std::span(a.bytes.data(), a.bytes.size())), a.meta);
            cat_assets.push_back({a.address, a.address, a.type, b.name, a.labels});
        }
        const auto bytes = writer.finish();
        const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::string file = "bundles/" + b.name + ".bundle";
        write_bytes(dir / file, text);
        cat_bundles.push_back({b.name, file, bytes.size(), sha256_hex(text), b.deps});
    }
    Catalog catalog(version, cat_bundles, cat_assets);
    write_bytes(dir / "catalog.json", catalog.to_json());
    return catalog;
}

using testing::TempDir;

// The stub server serving `root` under "/content/".
class ContentServer : public testing::StubServer {
public:
    explicit ContentServer(const fs::path& root) { mount("/content", root); }
    std::string url(const std::string& path) const { return StubServer::url("/content/" + path); }
};

// Runs frames of `loop` until `done()` holds; false when it never does. Never sleeps: worker
// threads make progress while frames run back to back.
template <class Pred>
bool run_until(FrameLoop& loop, Pred done, int max_frames = 2000000) {
    for (int i = 0; i < max_frames; ++i) {
        if (done())
            return true;
        loop.run_frame();
        if (i > 1000)
            std::this_thread::yield();
    }
    return done();
}

template <class T>
bool wait(FrameLoop& loop, const AssetHandle<T>& handle) {
    return run_until(loop, [&] { return handle.is_done(); });
}

}  // namespace pelumo::test
