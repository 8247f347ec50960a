// The remote pack over HTTP on a loopback server: catalogue checks and updates, downloads of a
// key with progress, the device cache (verification, atomic moves, restarts), bad content.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "asset_fixture.h"
#include "engine/assets/asset_system.h"

namespace pelumo {
namespace {

using namespace pelumo::test;

std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        // A file the worker removes while it is listed is not there.
        std::error_code gone;
        const auto size = fs::file_size(e.path(), gone);
        if (!gone)
            out.insert(e.path().filename().string() + ":" + std::to_string(size));
    }
    return out;
}

class RemotePack : public ::testing::Test {
protected:
    void SetUp() override {
        Log::set_stderr(false);
        log = LogCapture::attach();
        publish("1", "first words");
    }
    void TearDown() override { Log::set_stderr(true); }

    // Writes the served pack: a hall bundle, a shared bundle, and class 1001's bundle (large
    // enough for the download to take many progress steps).
    void publish(const std::string& version, const std::string& words) {
        write_pack(served.path(),
                   {{"hall", {{"ClassTable", "text", "[{\"ClassID\":1001}]", {"ReadHall"}}}},
                    {"shared", {{"Shared", "text", "shared"}}},
                    {"class_1001",
                     {{"1001",
                       "data",
                       R"({"CommonResList":[{"address":"Words","type":"text"}]})",
                       {},
                       nlohmann::json{{"class", "ClassInfoContainer"}}},
                      {"Words", "text", words},
                      {"Padding", "text", std::string(3 << 20, 'p')}},
                     {"shared"}}},
                   version);
    }
    std::unique_ptr<AssetSystem> make(const std::string& catalog = "catalog.json") {
        AssetSystemConfig config;
        config.remote_catalog_url = server.url(catalog);
        config.cache_dir = cache.path();
        config.on_cache_hash = on_cache_hash;
        return std::make_unique<AssetSystem>(config, loop.queue());
    }
    template <class T>
    AssetHandle<T> done(AssetHandle<T> h) {
        EXPECT_TRUE(wait(loop, h)) << h.debug_name();
        return h;
    }
    void update(AssetSystem& assets) {
        auto h = done(assets.update_catalogs());
        ASSERT_EQ(h.status(), AsyncStatus::Succeeded) << h.error();
        h.release();
    }
    std::string bundle_file(const std::string& name) {
        auto cat = Catalog::parse(read_bytes(served / "catalog.json"), nullptr);
        return (served / cat->find_bundle(name)->file).string();
    }

    TempDir served;
    TempDir cache;
    ContentServer server{served.path()};
    FrameLoop loop{0.02};
    std::shared_ptr<LogCapture> log;
    std::function<void(const std::string&)> on_cache_hash;
};

TEST_F(RemotePack, ChangedCatalogueIsFoundAndBroughtIn) {
    auto assets = make();
    EXPECT_FALSE(assets->has_address("ClassTable"));  // nothing known before the first update
    auto check = done(assets->check_for_catalog_updates());
    ASSERT_EQ(check.status(), AsyncStatus::Succeeded) << check.error();
    EXPECT_EQ(*check.result(), std::vector<std::string>{"content"});
    auto up = done(assets->update_catalogs(*check.result()));
    ASSERT_EQ(up.status(), AsyncStatus::Succeeded) << up.error();
    EXPECT_EQ(*up.result(), std::vector<std::string>{"content"});
    EXPECT_FLOAT_EQ(up.percent_complete(), 1.0f);
    EXPECT_EQ(assets->catalog_version("content"), "1");
    EXPECT_TRUE(assets->has_address("ClassTable"));

    auto same = done(assets->check_for_catalog_updates());
    EXPECT_TRUE(same.result()->empty());

    publish("2", "second words");
    auto changed = done(assets->check_for_catalog_updates());
    EXPECT_EQ(*changed.result(), std::vector<std::string>{"content"});
    update(*assets);
    EXPECT_EQ(assets->catalog_version("content"), "2");
    auto words = done(assets->load_asset<TextAsset>("Words"));
    ASSERT_TRUE(words.result()) << words.error();
    EXPECT_EQ(words.result()->text(), "second words");

    // The catalogue brought in is kept across restarts.
    words.release();
    assets.reset();
    auto again = make();
    EXPECT_EQ(again->catalog_version("content"), "2");
    EXPECT_TRUE(done(again->check_for_catalog_updates()).result()->empty());
}

TEST_F(RemotePack, KeyDownloadsWithRisingProgressAndItsSizeDropsToZero) {
    auto assets = make();
    update(*assets);
    auto before = done(assets->download_size("1001"));
    ASSERT_EQ(before.status(), AsyncStatus::Succeeded);
    EXPECT_GT(*before.result(), 3 << 20);  // the class bundle and the shared one it depends on

    auto download = assets->download_dependencies("1001");
    std::vector<float> seen;
    ASSERT_TRUE(run_until(loop, [&] {
        seen.push_back(download.percent_complete());
        return download.is_done();
    }));
    ASSERT_EQ(download.status(), AsyncStatus::Succeeded) << download.error();
    EXPECT_EQ(download.download_status().downloaded_bytes,
              static_cast<std::uint64_t>(*before.result()));
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_GT(std::set<float>(seen.begin(), seen.end()).size(), 2u);  // values between 0 and 1
    download.release();

    EXPECT_EQ(*done(assets->download_size("1001")).result(), 0);
    // The hall bundle is not part of the key.
    EXPECT_GT(*done(assets->download_size("ReadHall")).result(), 0);

    // Kept across restarts: nothing to download, and the content loads from the cache.
    assets.reset();
    auto again = make();
    EXPECT_EQ(*done(again->download_size("1001")).result(), 0);
    auto container = done(again->load_asset<DataAsset>("1001"));
    ASSERT_TRUE(container.result()) << container.error();
    EXPECT_EQ(container.result()->class_name(), "ClassInfoContainer");
}

TEST_F(RemotePack, LoadingARemoteAssetDownloadsItsBundleFirst) {
    auto assets = make();
    update(*assets);
    auto h = assets->load_asset<TextAsset>("Words");
    ASSERT_TRUE(wait(loop, h));
    ASSERT_TRUE(h.result()) << h.error();
    EXPECT_EQ(h.result()->text(), "first words");
    EXPECT_GT(h.download_status().total_bytes, 0u);
    EXPECT_EQ(*done(assets->download_size("1001")).result(), 0);
}

TEST_F(RemotePack, BadBundleFailsTheDownloadAndLeavesTheCacheAsItWas) {
    auto assets = make();
    update(*assets);
    // The shared bundle arrives; the class bundle is then served damaged.
    ASSERT_EQ(done(assets->download_dependencies("Shared")).status(), AsyncStatus::Succeeded);
    const auto good = read_bytes(bundle_file("class_1001"));
    struct Case {
        const char* what;
        std::string bytes;
        const char* log_text;
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x20;
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() / 2), "bytes"},
        {"hash mismatch", flipped, "SHA-256"},
    };
    for (const auto& c : cases) {
        const auto cached_before = files_in(cache / "bundles");
        write_bytes(bundle_file("class_1001"), c.bytes);
        log->clear();
        auto h = done(assets->download_dependencies("1001"));
        EXPECT_EQ(h.status(), AsyncStatus::Failed) << c.what;
        EXPECT_TRUE(log->contains("class_1001")) << c.what;
        EXPECT_TRUE(log->contains(c.log_text)) << c.what;
        EXPECT_EQ(files_in(cache / "bundles"), cached_before) << c.what;
        EXPECT_TRUE(files_in(cache / "tmp").empty()) << c.what;
        EXPECT_GT(*done(assets->download_size("1001")).result(), 0) << c.what;
        h.release();
    }
    // The next try with a good file succeeds.
    write_bytes(bundle_file("class_1001"), good);
    auto h = done(assets->download_dependencies("1001"));
    EXPECT_EQ(h.status(), AsyncStatus::Succeeded) << h.error();
    EXPECT_EQ(*done(assets->download_size("1001")).result(), 0);
}

TEST_F(RemotePack, BadCatalogueFailsAndKeepsTheOneInUse) {
    auto assets = make();
    update(*assets);
    const auto cached = read_bytes(cache / "catalogs/content.json");
    struct Case {
        const char* what;
        std::string text;
        const char* log_text;
    };
    const std::vector<Case> cases = {
        {"bad JSON", "{\"format\":1,\"version\":", "not valid JSON"},
        {"missing bundle", R"({"format":1,"version":"9","bundles":[],
            "assets":[{"address":"x","type":"text","bundle":"gone"}]})",
         "missing bundle \"gone\""},
    };
    for (const auto& c : cases) {
        write_bytes(served / "catalog.json", c.text);
        log->clear();
        auto check = done(assets->check_for_catalog_updates());
        EXPECT_EQ(check.status(), AsyncStatus::Failed) << c.what;
        auto up = done(assets->update_catalogs());
        EXPECT_EQ(up.status(), AsyncStatus::Failed) << c.what;
        EXPECT_TRUE(log->contains("catalog.json")) << c.what;
        EXPECT_TRUE(log->contains(c.log_text)) << c.what;
        EXPECT_EQ(assets->catalog_version("content"), "1") << c.what;
        EXPECT_EQ(read_bytes(cache / "catalogs/content.json"), cached) << c.what;
    }
    // A catalogue that is not there at all (404) fails the same way.
    auto missing = make("nowhere.json");
    EXPECT_EQ(done(missing->check_for_catalog_updates()).status(), AsyncStatus::Failed);
    EXPECT_TRUE(log->contains("nowhere.json"));
}

TEST_F(RemotePack, ReleasingADownloadCancelsItAndLeavesNothing) {
    auto assets = make();
    update(*assets);
    const auto cached_before = files_in(cache / "bundles");
    auto h = assets->download_dependencies("1001");
    loop.run_frame();
    loop.run_frame();
    h.release();
    // The HTTP worker drops the partial file once it sees the cancel, however long a loaded
    // machine keeps it from running: wait for that, not for a number of frames.
    EXPECT_TRUE(run_until(loop, [&] { return files_in(cache / "tmp").empty(); }))
        << "the partial download was left behind";
    // Either nothing arrived, or a bundle that had fully arrived was verified and kept.
    for (const auto& f : files_in(cache / "bundles")) {
        if (!cached_before.count(f)) {
            EXPECT_NE(f.find(".bundle"), std::string::npos);
        }
    }
    EXPECT_FALSE(log->contains("[E]"));
    auto again = done(assets->download_dependencies("1001"));
    EXPECT_EQ(again.status(), AsyncStatus::Succeeded) << again.error();
}

// A cached bundle whose bytes changed on disk (same size) is dropped and fetched again in the
// same run, whether it was damaged while the run had it (found when read) or before the run
// started (found when first asked for): the load succeeds from the server's good copy.
TEST_F(RemotePack, CachedBundleDamagedOnDiskIsDroppedAndFetchedAgainInTheSameRun) {
    std::atomic<int> bundle_gets{0};
    server.http().set_logger([&](const httplib::Request& req, const httplib::Response&) {
        if (req.path.find("class_1001") != std::string::npos)
            ++bundle_gets;
    });
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "damaged before the run" : "damaged during the run");
        fs::remove_all(cache / "bundles");
        fs::create_directories(cache / "bundles");
        bundle_gets = 0;
        auto assets = make();
        update(*assets);
        ASSERT_EQ(done(assets->download_dependencies("1001")).status(), AsyncStatus::Succeeded);
        auto cat = Catalog::parse(read_bytes(cache / "catalogs/content.json"), nullptr);
        const auto cached =
            cache / "bundles" / (cat->find_bundle("class_1001")->sha256 + ".bundle");
        std::string bytes = read_bytes(cached);
        bytes[bytes.size() - 10] ^= 0x01;
        write_bytes(cached, bytes);
        if (restart) {
            assets.reset();
            assets = make();
            // The start-up check sees the damage: the bundle is to be fetched again.
            EXPECT_EQ(*done(assets->download_size("1001")).result(),
                      static_cast<std::int64_t>(cat->find_bundle("class_1001")->size));
        }
        auto words = done(assets->load_asset<TextAsset>("Words"));
        ASSERT_TRUE(words.result()) << words.error();
        EXPECT_EQ(words.result()->text(), "first words");
        EXPECT_EQ(bundle_gets.load(), 2);
        EXPECT_EQ(read_bytes(cached).size(), bytes.size());
        EXPECT_NE(read_bytes(cached), bytes);
        EXPECT_EQ(*done(assets->download_size("1001")).result(), 0);
    }
}

// The first check of a cached bundle in a run reads the whole file: it happens on the worker,
// never in a frame, and the outcome is as before: a good file is used without a fetch, a damaged
// one is removed and fetched again in the same run.
TEST_F(RemotePack, TheFirstCheckOfACachedBundleHashesItOnTheWorkerNotInAFrame) {
    std::atomic<int> bundle_gets{0};
    server.http().set_logger([&](const httplib::Request& req, const httplib::Response&) {
        if (req.path.find("class_1001") != std::string::npos)
            ++bundle_gets;
    });
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> hashed;
    on_cache_hash = [&](const std::string& bundle) {
        std::lock_guard lock(mutex);
        hashed.emplace_back(bundle, std::this_thread::get_id());
    };
    const auto hashes = [&] {
        std::lock_guard lock(mutex);
        return hashed;
    };
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged before the run" : "good");
        fs::remove_all(cache / "bundles");
        fs::create_directories(cache / "bundles");
        auto assets = make();
        update(*assets);
        ASSERT_EQ(done(assets->download_dependencies("1001")).status(), AsyncStatus::Succeeded);
        EXPECT_TRUE(hashes().empty()) << "a bundle just fetched is checked as it arrives";
        auto cat = Catalog::parse(read_bytes(cache / "catalogs/content.json"), nullptr);
        const auto cached =
            cache / "bundles" / (cat->find_bundle("class_1001")->sha256 + ".bundle");
        const std::string good = read_bytes(cached);
        if (damaged) {
            std::string bytes = good;
            bytes[bytes.size() / 3] ^= 0x04;
            write_bytes(cached, bytes);
        }
        assets.reset();
        bundle_gets = 0;

        // What the start does: asks at once, then brings in what is not known to be there.
        assets = make();
        EXPECT_FALSE(assets->is_on_device("1001")) << "not checked yet";
        EXPECT_TRUE(hashes().empty()) << "the question at once reads no file";
        auto in = done(assets->download_dependencies("1001"));
        ASSERT_EQ(in.status(), AsyncStatus::Succeeded) << in.error();
        in.release();
        const auto seen = hashes();
        std::set<std::string> names;
        for (const auto& [bundle, thread] : seen) {
            names.insert(bundle);
            EXPECT_NE(thread, std::this_thread::get_id()) << bundle << " hashed in a frame";
        }
        EXPECT_EQ(names, (std::set<std::string>{"class_1001", "shared"}));
        EXPECT_EQ(seen.size(), 2u) << "each file is hashed once";
        EXPECT_EQ(bundle_gets.load(), damaged ? 1 : 0);
        EXPECT_EQ(read_bytes(cached), good);
        EXPECT_TRUE(assets->is_on_device("1001"));
        EXPECT_EQ(*done(assets->download_size("1001")).result(), 0);
        auto words = done(assets->load_asset<TextAsset>("Words"));
        ASSERT_TRUE(words.result()) << words.error();
        EXPECT_EQ(words.result()->text(), "first words");
        EXPECT_EQ(hashes().size(), 2u) << "checked once per run";
        EXPECT_EQ(bundle_gets.load(), damaged ? 1 : 0);
        std::lock_guard lock(mutex);
        hashed.clear();
    }
}

// A server that only has a damaged copy: the load fails after one more try, and the cache keeps
// nothing of it.
TEST_F(RemotePack, BundleDamagedOnDiskAndOnTheServerFailsTheLoad) {
    auto assets = make();
    update(*assets);
    ASSERT_EQ(done(assets->download_dependencies("1001")).status(), AsyncStatus::Succeeded);
    auto cat = Catalog::parse(read_bytes(cache / "catalogs/content.json"), nullptr);
    const auto cached = cache / "bundles" / (cat->find_bundle("class_1001")->sha256 + ".bundle");
    std::string bytes = read_bytes(cached);
    bytes[bytes.size() - 10] ^= 0x01;
    write_bytes(cached, bytes);
    write_bytes(bundle_file("class_1001"), bytes);

    auto broken = done(assets->load_asset<TextAsset>("Words"));
    EXPECT_EQ(broken.status(), AsyncStatus::Failed);
    EXPECT_NE(broken.error().find("SHA-256"), std::string::npos) << broken.error();
    EXPECT_FALSE(fs::exists(cached));
}

TEST_F(RemotePack, TwoRequestsForOneBundleShareOneDownload) {
    std::atomic<int> bundle_gets{0};
    server.http().set_logger([&](const httplib::Request& req, const httplib::Response&) {
        if (req.path.find("class_1001") != std::string::npos)
            ++bundle_gets;
    });
    auto assets = make();
    update(*assets);
    auto a = assets->download_dependencies("1001");
    auto b = assets->load_asset<TextAsset>("Words");  // same bundle, needed by a load
    ASSERT_TRUE(wait(loop, a) && wait(loop, b));
    EXPECT_EQ(a.status(), AsyncStatus::Succeeded) << a.error();
    ASSERT_TRUE(b.result()) << b.error();
    EXPECT_EQ(b.result()->text(), "first words");
    EXPECT_EQ(bundle_gets.load(), 1);
}

TEST_F(RemotePack, ChangedBundleIsFetchedAgainAndTheOldOneDropped) {
    auto assets = make();
    update(*assets);
    ASSERT_EQ(done(assets->download_dependencies("1001")).status(), AsyncStatus::Succeeded);
    const auto old_files = files_in(cache / "bundles");
    publish("2", "changed words");
    update(*assets);
    EXPECT_GT(*done(assets->download_size("1001")).result(), 0);  // the class bundle changed
    ASSERT_EQ(done(assets->download_dependencies("1001")).status(), AsyncStatus::Succeeded);
    const auto new_files = files_in(cache / "bundles");
    EXPECT_EQ(new_files.size(), old_files.size());  // shared unchanged, class bundle replaced
    EXPECT_NE(new_files, old_files);
    EXPECT_EQ(done(assets->load_asset<TextAsset>("Words")).result()->text(), "changed words");
}

TEST_F(RemotePack, AnUpdateKeepsTheFileOfABundleInUseUntilItIsLetGo) {
    // A bundle in use reads its payloads (and its pictures their bytes) from its file, so an
    // update must not delete that file while assets loaded from it are held.
    auto assets = make();
    update(*assets);
    auto words = done(assets->load_asset<TextAsset>("Words"));
    ASSERT_EQ(words.status(), AsyncStatus::Succeeded);
    const auto first = files_in(cache / "bundles");
    publish("2", "changed words");
    update(*assets);
    ASSERT_EQ(done(assets->download_dependencies("1001")).status(), AsyncStatus::Succeeded);
    const auto second = files_in(cache / "bundles");
    for (const auto& f : first) EXPECT_TRUE(second.count(f)) << f << " went while in use";
    EXPECT_GT(second.size(), first.size());
    // Let go, the old class bundle goes with the next update.
    words.release();
    publish("3", "changed words");
    update(*assets);
    const auto third = files_in(cache / "bundles");
    EXPECT_LT(third.size(), second.size());
    EXPECT_EQ(done(assets->load_asset<TextAsset>("Words")).result()->text(), "changed words");
}

}  // namespace
}  // namespace pelumo
