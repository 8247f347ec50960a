// Asset system figures: loading many small assets from a bundle in the device cache (target:
// 500 assets under 50 ms), and the same from a bundle already in memory.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_system.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/catalog.h"
#include "engine/assets/sha256.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using namespace pelumo;

namespace {

constexpr int kAssets = 500;

// A remote pack (file URL) of one bundle with `kAssets` small text assets, already downloaded
// into a device cache.
struct CachedPack {
    fs::path root =
        fs::temp_directory_path() / ("pelumo-assets-bench-" + std::to_string(::getpid()));
    FrameLoop loop{0.02};
    std::unique_ptr<AssetSystem> assets;

    CachedPack() {
        Log::set_stderr(false);
        fs::remove_all(root);
        fs::create_directories(root / "pack/bundles");
        BundleWriter writer;
        std::vector<CatalogAsset> list;
        for (int i = 0; i < kAssets; ++i) {
            const std::string address = "line_" + std::to_string(i);
            const std::string text = "床前明月光，疑是地上霜。" + std::to_string(i);
            writer.add(address, address, "text",
                       std::as_bytes(std::span(text.data(), text.size())));
            list.push_back({address, address, "text", "lines", {"Lines"}});
        }
        const auto bytes = writer.finish();
        std::ofstream(root / "pack/bundles/lines.bundle", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        Catalog cat("1", {{"lines", "bundles/lines.bundle", bytes.size(), sha256_hex(bytes), {}}},
                    list);
        std::ofstream(root / "pack/catalog.json") << cat.to_json();
        AssetSystemConfig config;
        config.remote_catalog_url = "file://" + (root / "pack/catalog.json").string();
        config.cache_dir = root / "cache";
        assets = std::make_unique<AssetSystem>(config, loop.queue());
        auto up = assets->update_catalogs();
        run(up);
        auto dl = assets->download_dependencies("Lines");
        run(dl);
        if (!dl.succeeded())
            std::abort();
    }
    ~CachedPack() {
        assets.reset();
        fs::remove_all(root);
    }
    template <class H>
    void run(const H& h) {
        while (!h.is_done()) loop.run_frame();
    }
    // Loads every asset and runs frames back to back until all are there; releases them when
    // `release`. Returns the frames run.
    int load_all(bool release) {
        std::vector<AssetHandle<TextAsset>> handles;
        handles.reserve(kAssets);
        for (int i = 0; i < kAssets; ++i) {
            handles.push_back(assets->load_asset<TextAsset>("line_" + std::to_string(i)));
        }
        int frames = 0;
        for (auto& h : handles) {
            while (!h.is_done()) {
                loop.run_frame();
                ++frames;
            }
            if (!h.succeeded())
                std::abort();
        }
        if (release) {
            for (auto& h : handles) h.release();
        }
        return frames;
    }
};

// Every iteration starts with nothing in memory: the bundle is read from the cache, verified,
// and 500 assets decoded.
void BM_Load500FromCachedBundle(benchmark::State& state) {
    CachedPack pack;
    for (auto _ : state) pack.load_all(true);
    state.counters["assets"] = kAssets;
}
BENCHMARK(BM_Load500FromCachedBundle)->Unit(benchmark::kMillisecond);

// The bundle stays in memory (one asset held throughout): only the loads and decodes.
void BM_Load500FromBundleInMemory(benchmark::State& state) {
    CachedPack pack;
    auto keep = pack.assets->load_asset<TextAsset>("line_0");
    pack.run(keep);
    for (auto _ : state) pack.load_all(true);
}
BENCHMARK(BM_Load500FromBundleInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
