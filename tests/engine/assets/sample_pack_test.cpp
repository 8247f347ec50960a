// The sample course as the build makes it, served over loopback HTTP: the start-up and hall
// flows of the app against real content.
#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "engine/assets/asset_system.h"
#include "engine/audio/audio_clip.h"
#include "engine/gfx/texture.h"
#include "engine/listview/list_view.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/ui/controls.h"

namespace pelumo {
namespace {

using namespace pelumo::test;

const fs::path kPack = fs::path(PELUMO_BINARY_DIR) / "content";
const fs::path kBuiltin = fs::path(PELUMO_BINARY_DIR) / "builtin-content";

// Each test gets an empty cache directory and an asset system over two packs: the built-in one
// read from disk and the remote one fetched from the loopback server. The remote pack is unknown
// until a test updates the catalogues.
class SamplePack : public ::testing::Test {
protected:
    // The component kinds the sample templates are made of, as the app's engine library has them.
    static void SetUpTestSuite() {
        register_controls();
        register_list_view(ComponentRegistry::global());
        register_skeleton_components();
    }
    void SetUp() override {
        // Without built content the fatal check ends SetUp and the test body is skipped, so a
        // missing build step shows as this message and not as a string of failed loads.
        ASSERT_TRUE(fs::exists(kPack / "catalog.json")) << "build the content first";
        Log::set_stderr(false);
        log = LogCapture::attach();
        AssetSystemConfig config;
        config.builtin_dir = kBuiltin;
        config.remote_catalog_url = server.url("catalog.json");
        config.cache_dir = cache.path();
        assets = std::make_unique<AssetSystem>(config, loop.queue());
    }
    void TearDown() override { Log::set_stderr(true); }
    template <class T>
    AssetHandle<T> done(AssetHandle<T> h) {
        // A fatal ASSERT needs a function returning void, and this one hands the handle back, so a
        // failed load is recorded and the test goes on.
        EXPECT_TRUE(wait(loop, h)) << h.debug_name();
        EXPECT_EQ(h.status(), AsyncStatus::Succeeded) << h.debug_name() << ": " << h.error();
        return h;
    }

    // Members are destroyed in reverse order: the asset system goes first, while the loop whose
    // queue it was given, the server and the cache directory still exist.
    TempDir cache;
    ContentServer server{kPack};
    FrameLoop loop{0.02};
    std::shared_ptr<LogCapture> log;
    std::unique_ptr<AssetSystem> assets;
};

TEST_F(SamplePack, StartUpHallAndClassDownload) {
    // Before the update only the built-in pack answers.
    EXPECT_EQ(done(assets->load_asset<TextAsset>("Version")).result()->text(), "builtin 1\n");
    auto ids = done(assets->check_for_catalog_updates());
    ASSERT_EQ(ids.result()->size(), 1u);
    done(assets->update_catalogs(*ids.result()));
    // Both packs hold "Version". Once the remote catalogue is in, its entry wins over the built-in
    // one, so the same address gives "1" where it gave "builtin 1".
    EXPECT_EQ(done(assets->load_asset<TextAsset>("Version")).result()->text(), "1\n");

    auto table = done(assets->load_asset<TextAsset>("ClassTable"));
    const auto rows = nlohmann::json::parse(table.result()->text());
    ASSERT_EQ(rows.size(), 6u);

    // The hall: everything under "ReadHall", the class icons among it.
    auto locs = done(assets->load_locations("ReadHall"));
    std::vector<AssetHandle<>> hall;
    // All loads are started before any is waited for, so they overlap. The handles stay in the
    // vector, which keeps the hall content held while the sprite is looked up below.
    for (const auto& l : *locs.result()) hall.push_back(assets->load_object(l));
    for (auto& h : hall) done(h);
    EXPECT_NE(assets->find_sprite("ClassIcons:ClassIcons_1006"), nullptr);

    // A class: its size, its download, its container, chapters, sprites and narration.
    const std::string key = rows[0]["ChResName"];
    EXPECT_GT(*done(assets->download_size(key)).result(), 0);
    auto download = assets->download_dependencies(key);
    float last = 0;
    ASSERT_TRUE(run_until(loop, [&] {
        // Progress is compared before is_done is asked, so the final value is checked too. Equal
        // steps pass: 0.2, 0.2, 0.5 is fine, 0.5 then 0.4 is not.
        EXPECT_GE(download.percent_complete(), last);
        last = download.percent_complete();
        return download.is_done();
    }));
    EXPECT_EQ(download.status(), AsyncStatus::Succeeded) << download.error();
    EXPECT_EQ(*done(assets->download_size(key)).result(), 0);

    auto info = done(assets->load_asset<DataAsset>(key));
    ASSERT_TRUE(info.result());
    const auto chapters = info.result()->reference_list("ClassCharpterList");
    EXPECT_GE(chapters.size(), 4u);
    EXPECT_LE(chapters.size(), 5u);
    // Each chapter is reached by reference, not by a known address: the class container lists
    // chapters, and each chapter names its step text, pictures and narration.
    for (const auto& ref : chapters) {
        auto chapter = done(assets->load_asset<DataAsset>(ref));
        ASSERT_TRUE(chapter.result());
        EXPECT_EQ(chapter.result()->class_name(), "ClassResContainer");
        auto steps =
            done(assets->load_asset<TextAsset>(*chapter.result()->reference("Ch_JsonData")));
        EXPECT_TRUE(nlohmann::json::parse(steps.result()->text()).is_array());
        for (const auto& pic : chapter.result()->reference_list("CH_PNGSprites")) {
            EXPECT_TRUE(done(assets->load_asset<Sprite>(pic)).result());
        }
        for (const auto& voice : chapter.result()->reference_list("CH_AudioResList")) {
            auto clip = done(assets->load_asset<AudioClip>(voice));
            ASSERT_TRUE(clip.result());
            EXPECT_GT(clip.result()->length(), 0.5);
            EXPECT_EQ(clip.object_name(), voice.address);
        }
    }
    auto cover = done(assets->load_asset<Sprite>(std::string(rows[0]["CoverPath"])));
    EXPECT_EQ(cover.result()->size(), (Vec2{320, 320}));
    // The capture was attached before the asset system was made, so this covers errors logged from
    // construction through the last load.
    EXPECT_FALSE(log->contains("[E]"));
}

}  // namespace
}  // namespace pelumo
