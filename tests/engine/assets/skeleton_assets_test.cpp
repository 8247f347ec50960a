// Skeletons as content: loaded by address from the built-in pack the build makes, found by name
// at once when a template with a skeleton component is copied (and then animating on the
// simulated clock), found only once their bundle is on the device, and a broken one tried once.
#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "engine/assets/asset_system.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"

namespace pelumo {
namespace {

using namespace pelumo::test;

const fs::path kBuiltin = fs::path(PELUMO_BINARY_DIR) / "builtin-content";

const char* const kSamples[] = {"curtain_stage", "curtain_clouds", "tip_hand",  "tap_burst",
                                "end_stars",     "voice_button",   "hall_item", "start_crystal",
                                "duck",          "dragonfly"};

class SkeletonAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_skeleton_components(); }
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltin / "catalog.json")) << "build the content first";
        Log::set_stderr(false);
        log = LogCapture::attach();
    }
    void TearDown() override {
        assets.reset();
        SkeletonLibrary::global().clear();
        Log::set_stderr(true);
    }
    void make(const std::string& remote_catalog = {}) {
        AssetSystemConfig config;
        config.builtin_dir = kBuiltin;
        config.remote_catalog_url = remote_catalog;
        config.cache_dir = cache.path();
        assets = std::make_unique<AssetSystem>(config, loop.queue());
    }
    template <class T>
    AssetHandle<T> done(AssetHandle<T> h) {
        EXPECT_TRUE(wait(loop, h)) << h.debug_name();
        EXPECT_EQ(h.status(), AsyncStatus::Succeeded) << h.debug_name() << ": " << h.error();
        return h;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    SkeletonGraphic* copy(const std::string& component) {
        auto t = Template::parse(R"({"name": "Curtain", "components": [)" + component + "]}",
                                 "Curtain", assets->sprite_resolver());
        EXPECT_NE(t, nullptr);
        SceneObject* o = t ? t->instantiate(scene) : nullptr;
        return o ? o->get_component<SkeletonGraphic>() : nullptr;
    }
    // Every attachment of `data` found its picture, all in the one atlas texture.
    static void expect_pictures(const SkeletonData& data) {
        ASSERT_FALSE(data.attachments().empty()) << data.name();
        const Texture* texture = nullptr;
        for (const auto* a : data.attachments()) {
            ASSERT_NE(a->sprite, nullptr) << data.name() << ": " << a->sprite_name;
            ASSERT_NE(a->sprite->texture, nullptr);
            if (!texture)
                texture = a->sprite->texture.get();
            EXPECT_EQ(a->sprite->texture.get(), texture) << data.name() << ": " << a->sprite_name;
        }
    }

    TempDir cache;
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::shared_ptr<LogCapture> log;
    std::unique_ptr<AssetSystem> assets;
};

TEST_F(SkeletonAssets, EverySampleLoadsByAddressFromTheBuiltInPack) {
    make();
    for (const char* name : kSamples) {
        auto h = done(assets->load_asset<SkeletonData>(name));
        ASSERT_NE(h.result(), nullptr) << name;
        EXPECT_EQ(h.result()->name(), name);
        EXPECT_EQ(h.object_name(), name);
        EXPECT_FALSE(h.result()->animations().empty()) << name;
        expect_pictures(*h.result());
        // What is loaded is what a component finds by name.
        EXPECT_EQ(assets->find_object<const SkeletonData>(name), h.result()) << name;
    }
    EXPECT_NE(
        done(assets->load_asset<SkeletonData>("curtain_stage")).result()->find_animation("close"),
        nullptr);
    // The atlas is an asset of its own; a skeleton is no text and no picture.
    EXPECT_NE(assets->find_sprite("SkeletonArt:curtain_panel"), nullptr);
    EXPECT_EQ(assets->find_object<TextAsset>("curtain_stage"), nullptr);
    EXPECT_EQ(assets->find_object<Sprite>("curtain_stage"), nullptr);
    EXPECT_EQ(assets->find_object<SkeletonData>("SkeletonArt"), nullptr);
    EXPECT_EQ(assets->find_object<SkeletonData>("no_such_skeleton"), nullptr);
    EXPECT_EQ(log->count("[W]") + log->count("[E]"), 0u)
        << ::testing::PrintToString(log->messages());
}

TEST_F(SkeletonAssets, ACopiedTemplateFindsItsSkeletonByNameAndAnimates) {
    make();  // nothing loaded: the data is read from the built-in bundle when the copy wakes
    auto* g = copy(
        R"({"type": "SkeletonGraphic", "skeleton": "curtain_stage", "animation": "close", "loop": false})");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->skeleton(), nullptr) << ::testing::PrintToString(log->messages());
    expect_pictures(g->skeleton()->data());
    int completes = 0;
    g->on_complete.add_listener([&](const TrackEntry& e) {
        EXPECT_EQ(e.animation_name(), "close");
        ++completes;
    });
    // "close" slides the left curtain in from 1000 units beyond its place (x -480) in 0.85 s.
    const float start = g->skeleton()->find_bone("left")->x;
    EXPECT_NEAR(start, -1480.0f, 0.5f);
    frames(20);  // 0.4 s
    const float midway = g->skeleton()->find_bone("left")->x;
    EXPECT_GT(midway, start + 100);
    EXPECT_LT(midway, -480.0f);
    EXPECT_EQ(completes, 0);
    frames(30);  // 1.0 s
    EXPECT_NEAR(g->skeleton()->find_bone("left")->x, -480.0f, 0.01f);
    EXPECT_EQ(completes, 1);

    // A second copy shares the data the first one read.
    auto* again = copy(R"({"type": "SkeletonGraphic", "skeleton": "curtain_stage"})");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->skeleton(), nullptr);
    EXPECT_EQ(again->skeleton()->data_ptr(), g->skeleton()->data_ptr());
    EXPECT_EQ(log->count("[W]") + log->count("[E]"), 0u)
        << ::testing::PrintToString(log->messages());
}

// A remote pack whose skeletons draw the built-in atlas: "hand" is sound, "broken" has a slot on
// a bone it does not define.
class RemoteSkeletons : public SkeletonAssets {
protected:
    void SetUp() override {
        SkeletonAssets::SetUp();
        write_pack(served.path(), {{"anims",
                                    {{"hand", "skeleton",
                                      R"({"bones": [{"name": "root"}],
                           "slots": [{"name": "hand", "bone": "root", "attachment": "hand"}],
                           "skins": {"default": {"hand": {"hand": {"sprite": "SkeletonArt:hand"}}}},
                           "animations": {"idle": {"bones": {"root": {"rotate": [
                               {"time": 0}, {"time": 1, "angle": 90}]}}}}})"},
                                     {"broken", "skeleton",
                                      R"({"bones": [{"name": "root"}],
                           "slots": [{"name": "s", "bone": "wrist"}]})"}}}});
        make(server.url("catalog.json"));
        auto update = done(assets->update_catalogs());
        update.release();
    }
    TempDir served;
    ContentServer server{served.path()};
};

TEST_F(RemoteSkeletons, AreFoundOnlyOnceTheirBundleIsOnTheDevice) {
    ASSERT_TRUE(assets->has_address("hand"));
    EXPECT_EQ(assets->find_object<const SkeletonData>("hand"), nullptr);
    auto* g = copy(R"({"type": "SkeletonGraphic", "skeleton": "hand", "animation": "idle"})");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->skeleton(), nullptr);
    EXPECT_TRUE(log->contains("no skeleton data \"hand\""));

    auto download = done(assets->download_dependencies("hand"));
    download.release();
    auto data = assets->find_object<const SkeletonData>("hand");
    ASSERT_NE(data, nullptr);
    expect_pictures(*data);
    EXPECT_EQ(data->attachments()[0]->sprite->texture,
              assets->find_sprite("SkeletonArt:hand")->texture);
    auto* later = copy(R"({"type": "SkeletonGraphic", "skeleton": "hand", "animation": "idle"})");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(later->skeleton(), nullptr);
    EXPECT_EQ(later->skeleton()->data_ptr(), data);
    frames(25);  // 0.5 s: a quarter turn's half
    EXPECT_NEAR(later->skeleton()->find_bone("root")->rotation, 45.0f, 0.01f);
}

TEST_F(RemoteSkeletons, ABrokenSkeletonIsReportedOnceAndDrawsNothing) {
    done(assets->download_dependencies("broken")).release();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(assets->find_object<SkeletonData>("broken"), nullptr);
    auto* g = copy(R"({"type": "SkeletonGraphic", "skeleton": "broken"})");
    ASSERT_NE(g, nullptr);
    frames(10);
    EXPECT_EQ(g->skeleton(), nullptr);
    EXPECT_EQ(log->count("broken cannot be decoded"), 1u)
        << ::testing::PrintToString(log->messages());
    EXPECT_TRUE(log->contains("bone \"wrist\" is not defined"));
    // The load by address fails with the reason too.
    auto h = assets->load_asset<SkeletonData>("broken");
    ASSERT_TRUE(wait(loop, h));
    EXPECT_EQ(h.status(), AsyncStatus::Failed);
    EXPECT_NE(h.error().find("wrist"), std::string::npos) << h.error();
}

}  // namespace
}  // namespace pelumo
