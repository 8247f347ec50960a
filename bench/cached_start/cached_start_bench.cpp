// The start of a run with the whole sample course already in the device cache, through the asset
// calls the app makes: the catalogue check, the class table made sure of, the code module and its
// signature loaded, then the download size of every class asked for, as the reading hall does.
// Every call is made from inside a frame, as the app makes it. Each iteration is a new asset
// system on the same cache (a new run: no cached file checked yet). Counters: the longest single
// frame on the main thread over all runs ("worst_frame_ms"), its mean per run, and the frames
// until everything has answered.
// Needs the built course (build/<preset>/content).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_system.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using namespace pelumo;

namespace {

const char* const kModule = "Assets/HotRes/Code/hotfix.bytes";
const char* const kSignature = "Assets/HotRes/Code/hotfix.bytes.sig";
const std::vector<std::string> kClasses = {"1001", "1002", "1003", "1004", "1005", "1006"};

struct CachedCourse {
    fs::path course = fs::path(PELUMO_BINARY_DIR) / "content";
    fs::path cache =
        fs::temp_directory_path() / ("pelumo-cached-start-" + std::to_string(::getpid()));
    FrameLoop loop{0.02};

    CachedCourse() {
        Log::set_stderr(false);
        if (!fs::exists(course / "catalog.json")) {
            std::fprintf(stderr, "%s/catalog.json is missing: build the content first\n",
                         course.c_str());
            std::exit(1);
        }
        fs::remove_all(cache);
        // Everything the course has, brought into the cache once.
        auto assets = make();
        finish(assets->update_catalogs());
        for (const std::string& key : {std::string("ClassTable"), std::string(kModule),
                                       std::string(kSignature), std::string("ReadHall")})
            finish(assets->download_dependencies(key));
        for (const std::string& key : kClasses) finish(assets->download_dependencies(key));
    }
    ~CachedCourse() { fs::remove_all(cache); }

    std::unique_ptr<AssetSystem> make() {
        AssetSystemConfig config;
        config.remote_catalog_url = "file://" + (course / "catalog.json").string();
        config.cache_dir = cache;
        return std::make_unique<AssetSystem>(config, loop.queue());
    }
    template <class H>
    void finish(H h) {
        while (!h.is_done()) loop.run_frame();
        if (!h.succeeded()) {
            std::fprintf(stderr, "%s failed: %s\n", h.debug_name().c_str(), h.error().c_str());
            std::exit(1);
        }
        h.release();
    }
};

// One start on the cached course; gives the longest frame in milliseconds and the frames run.
std::pair<double, int> OneStart(CachedCourse& c) {
    auto assets = c.make();
    AssetHandle<std::vector<std::string>> check;
    AssetHandle<> start_content, signature, module;
    std::vector<AssetHandle<std::int64_t>> sizes;
    int step = 0;
    // Each step starts in the frame after the one before it has answered, from a task the frame
    // runs, as the start screen, the launcher and the hall do.
    auto next = [&] {
        switch (step++) {
            case 0:
                check = assets->check_for_catalog_updates();
                break;
            case 1:
                if (!check.succeeded() || !check.result()->empty())
                    std::abort();  // the cache holds the course's own catalogue
                if (!assets->is_on_device("ClassTable"))
                    start_content = assets->download_dependencies("ClassTable");
                break;
            case 2:
                signature = assets->load_object(std::string(kSignature));
                module = assets->load_object(std::string(kModule));
                break;
            case 3:
                for (const std::string& key : kClasses) sizes.push_back(assets->download_size(key));
                break;
        }
    };
    auto answered = [&] {
        switch (step) {
            case 1:
                return check.is_done();
            case 2:
                return !start_content.valid() || start_content.is_done();
            case 3:
                return signature.is_done() && module.is_done();
            case 4:
                return std::all_of(sizes.begin(), sizes.end(),
                                   [](const auto& s) { return s.is_done(); });
        }
        return true;
    };
    double worst = 0;
    int frames = 0;
    c.loop.queue().post(next);
    while (step < 5) {
        const auto t0 = std::chrono::steady_clock::now();
        c.loop.run_frame();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - t0;
        worst = std::max(worst, took.count());
        ++frames;
        if (step == 4 && answered()) {
            for (const auto& s : sizes)
                if (!s.succeeded() || *s.result() != 0)
                    std::abort();  // everything is in the cache
            break;
        }
        if (step < 4 && answered())
            c.loop.queue().post(next);
    }
    return {worst, frames};
}

void BM_StartOnACachedCourse(benchmark::State& state) {
    CachedCourse course;
    double worst = 0;
    double worst_sum = 0;
    double frames = 0;
    for (auto _ : state) {
        const auto [w, f] = OneStart(course);
        worst = std::max(worst, w);
        worst_sum += w;
        frames += f;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["worst_frame_ms"] = worst;
    state.counters["mean_worst_frame_ms"] = worst_sum / runs;
    state.counters["frames"] = frames / runs;
}
BENCHMARK(BM_StartOnACachedCourse)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
