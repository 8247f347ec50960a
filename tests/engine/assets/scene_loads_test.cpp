// Scenes from content: a "scene" asset comes in once its load allows it and its bundle is let go
// after the copy is built; an address that holds a panel template, or nothing, fails the load
// and leaves the scene as it was.
#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "engine/assets/scene_loads.h"
#include "engine/scene/scene.h"

namespace pelumo {
namespace {

using namespace pelumo::test;

// The pack is built-in only, so no server or download takes part. Both addresses live in one
// bundle, which makes the loaded bundle count either 0 or 1.
class SceneAssets : public ::testing::Test {
protected:
    void SetUp() override {
        Log::set_stderr(false);
        log = LogCapture::attach();
        write_pack(
            dir.path(),
            {{"scenes",
              {{"Scenes/Next", "scene",
                R"({"name":"Next","children":[{"name":"World"},{"name":"Sky"}]})"},
               {"Scenes/Panel", "template", R"({"name":"Panel","children":[{"name":"A"}]})"}}}});
        AssetSystemConfig config;
        config.builtin_dir = dir.path();
        assets = std::make_unique<AssetSystem>(config, loop.queue());
        // This root marks the scene as untouched: it must survive a held or failed load and be
        // gone after a successful one.
        scene.create_object("Old");
    }
    void TearDown() override { Log::set_stderr(true); }

    std::vector<std::string> RootNames() const {
        std::vector<std::string> names;
        for (SceneObject* r : scene.roots()) names.push_back(r->name());
        return names;
    }

    TempDir dir;
    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::unique_ptr<AssetSystem> assets;
    std::shared_ptr<LogCapture> log;
};

TEST_F(SceneAssets, ASceneComesInWhenAllowedAndItsBundleIsLetGoAfterwards) {
    auto op = load_scene_async(*assets, scene, "Scenes/Next");
    // Set before any frame runs, so the load cannot finish ahead of the hold.
    op->set_allow_scene_activation(false);
    ASSERT_TRUE(run_until(loop, [&] { return op->progress() >= 0.9f; }));
    // One more frame shows that the load is really held at this point, not just a frame short of
    // finishing.
    loop.run_frame();
    EXPECT_FALSE(op->is_done());
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Old"}));
    EXPECT_EQ(assets->loaded_bundle_count(), 1u);
    op->set_allow_scene_activation(true);
    loop.run_frame();
    EXPECT_TRUE(op->is_done());
    // The children of the asset's top object "Next" become the roots, in their order; "Next"
    // itself does not appear, and "Old" has been replaced.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"World", "Sky"}));
    EXPECT_EQ(assets->loaded_bundle_count(), 0u);
}

TEST_F(SceneAssets, APanelTemplateOrNothingAtTheAddressFailsAndChangesNothing) {
    // The first address exists but has type "template"; the second is not in the catalogue. Both
    // must end the same way.
    for (const char* address : {"Scenes/Panel", "Scenes/Nowhere"}) {
        SCOPED_TRACE(address);
        auto op = load_scene_async(*assets, scene, address);
        // A failed load still counts as done, so waiting on is_done ends in either outcome and
        // failed() tells them apart.
        ASSERT_TRUE(run_until(loop, [&] { return op->is_done(); }));
        EXPECT_TRUE(op->failed());
        EXPECT_TRUE(log->contains(std::string("Scene \"") + address + "\" not loaded"));
        // A further frame gives a late scene change or a bundle still held the chance to show up
        // in the checks below.
        loop.run_frame();
        EXPECT_EQ(RootNames(), (std::vector<std::string>{"Old"}));
        EXPECT_EQ(assets->loaded_bundle_count(), 0u);
    }
}

}  // namespace
}  // namespace pelumo
