// Test helpers for the asset system: packs written from a few in-memory assets, a frame loop to
// run until a handle is done, a loopback HTTP server serving a folder, and temporary folders.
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

// A fresh folder below the system's temporary folder, removed again at the end.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("pelumo-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// An HTTP server on a free loopback port serving `root` under "/content/".
class ContentServer {
public:
    explicit ContentServer(const fs::path& root) {
        server_.set_mount_point("/content", root.string());
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~ContentServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/content/" + path;
    }
    httplib::Server& http() { return server_; }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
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
