// The skeleton component in a scene on the simulated clock: template properties, the starting
// animation and its notices, disabling, copies, missing data, and the triangles it draws.
#include <gtest/gtest.h>

#include "engine/core/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/skeleton/bone_follower.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "skeleton_fixture.h"

namespace pelumo {
namespace {

using testing::near;
using testing::TestSprites;

// Records what a component hands the renderer.
struct RecordingSink final : MeshSink {
    // Holds its own copies of the vertices and indices, because the spans passed to add_triangles
    // only borrow the caller's buffers.
    struct Call {
        const Texture* texture;
        std::vector<MeshVertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Call> calls;
    void add_triangles(const Texture* texture, std::span<const MeshVertex> vertices,
                       std::span<const int> indices) override {
        calls.push_back(
            {texture, {vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}});
    }
    // Counts six indices, two triangles, as one quad, summed over all calls: 12 indices are 2
    // quads.
    std::size_t quads() const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.indices.size() / 6;
        return n;
    }
};

// The order of the members matters: the scene takes the address of the loop, and the data is built
// with a resolver pointing into sprites, so each must come after what it uses. The skeleton is
// published as "hero" in the global library, where templates find it by name.
struct SkeletonGraphicTest : ::testing::Test {
    // One frame is 0.02 s, so 50 frames make one second; the frame counts in the tests rest on
    // this.
    FrameLoop loop{0.02};
    Scene scene{&loop};
    TestSprites sprites;
    std::shared_ptr<const SkeletonData> data = testing::test_skeleton(sprites, "hero");

    // Runs once, before the first test, so that templates can name the skeleton component types.
    static void SetUpTestSuite() { register_skeleton_components(); }
    void SetUp() override { SkeletonLibrary::global().add(data); }
    // The library is global and outlives the test, so it is emptied to keep this test's data from
    // the next one.
    void TearDown() override { SkeletonLibrary::global().clear(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    // Takes the JSON text of one component and wraps it in an object template. A failed step gives
    // null instead of stopping, so callers have to assert the result before using it.
    SkeletonGraphic* from_template(const std::string& component) {
        auto t = Template::parse(R"({"name": "Hero", "components": [)" + component + "]}", "hero");
        EXPECT_NE(t, nullptr);
        SceneObject* o = t ? t->instantiate(scene) : nullptr;
        return o ? o->get_component<SkeletonGraphic>() : nullptr;
    }
};

TEST_F(SkeletonGraphicTest, ATemplateNamesTheSkeletonAndItsStartingAnimation) {
    auto* g = from_template(
        R"({"type": "SkeletonGraphic", "skeleton": "hero", "skin": "red", "animation": "spin", "loop": true})");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->skeleton(), nullptr);
    EXPECT_FALSE(g->raycast_enabled());
    EXPECT_EQ(g->skeleton()->skin()->name(), "red");
    int completes = 0;
    g->on_complete.add_listener([&](const TrackEntry& e) {
        EXPECT_EQ(e.animation_name(), "spin");
        ++completes;
    });
    frames(175);  // 3.5 s
    // The loop lasts 1 s, so in 3.5 s it completes at 1, 2 and 3 s. A looping play reports each
    // pass, not only its end.
    EXPECT_EQ(completes, 3);
    // Half way through the fourth loop: the arm has turned half a turn.
    EXPECT_NEAR(g->skeleton()->find_bone("arm")->rotation, 180.0f, 0.01f);
}

TEST_F(SkeletonGraphicTest, StopQueuedAfterALoopingPlayStartsAtTheEndOfTheLoop) {
    auto* g = from_template(R"({"type": "SkeletonGraphic", "skeleton": "hero"})");
    ASSERT_NE(g, nullptr);
    g->set_animation(0, "spin", true);
    frames(20);  // 0.4 s
    // Queued at 0.4 s, "stop" waits for the running pass to end at 1 s. After 45 frames in all
    // (0.9 s) "spin" is still current; after 51 (1.02 s) it has been replaced.
    g->add_animation(0, "stop", true);
    frames(25);  // 0.9 s
    EXPECT_EQ(g->state()->current(0)->animation_name(), "spin");
    frames(6);  // 1.02 s
    EXPECT_EQ(g->state()->current(0)->animation_name(), "stop");
}

// The listeners hide or destroy the very object whose component is calling them, in the middle of
// a frame. The component must therefore cope with being gone when on_complete returns.
TEST_F(SkeletonGraphicTest, ACompletionMayHideOrDestroyTheSkeletonsObject) {
    // Like a tap burst that hides itself when its play completes, and one that is destroyed.
    auto* hidden = from_template(R"({"type": "SkeletonGraphic", "skeleton": "hero"})");
    auto* destroyed = from_template(R"({"type": "SkeletonGraphic", "skeleton": "hero"})");
    ASSERT_TRUE(hidden && destroyed);
    int hides = 0;
    hidden->on_complete.add_listener([&](const TrackEntry&) {
        ++hides;
        hidden->object().set_active(false);
    });
    SceneObject* doomed = &destroyed->object();
    destroyed->on_complete.add_listener([&](const TrackEntry&) { doomed->destroy_immediate(); });
    // Taken while the object still exists. Once it is destroyed the plain pointer dangles, and
    // only the ref can be asked whether it is alive.
    auto gone = doomed->ref();
    hidden->set_animation(0, "move", false);
    destroyed->set_animation(0, "spin", true);
    // 60 frames are 1.2 s, enough for both 1 s animations to complete once.
    frames(60);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(hidden->object().active_self());
    EXPECT_FALSE(gone.alive());
    // Shown again, it plays again.
    hidden->object().set_active(true);
    hidden->set_animation(0, "move", false);
    frames(60);
    EXPECT_EQ(hides, 2);
}

TEST_F(SkeletonGraphicTest, ADisabledComponentNeitherAnimatesNorDraws) {
    auto* g = from_template(
        R"({"type": "SkeletonGraphic", "skeleton": "hero", "animation": "move", "loop": false})");
    ASSERT_NE(g, nullptr);
    frames(10);
    // After 0.2 s of "move" the arm is near 30: its setup 10 plus a fifth of 100. Ten frames while
    // disabled must leave it there, and enabling it again must carry on from it.
    const float x = g->skeleton()->find_bone("arm")->x;
    g->set_enabled(false);
    frames(10);
    EXPECT_FLOAT_EQ(g->skeleton()->find_bone("arm")->x, x);
    EXPECT_FALSE(g->active_and_enabled());  // the renderer draws only enabled, active ones
    g->set_enabled(true);
    frames(10);
    EXPECT_GT(g->skeleton()->find_bone("arm")->x, x);
}

// The copy has to share the data by pointer: "burst" is not in the library, so a lookup by name
// would find nothing. Playback is separate, and only the copy runs the starting animation.
TEST_F(SkeletonGraphicTest, ACopyOfALiveObjectPlaysOnItsOwn) {
    SceneObject* original = scene.create_object("Click");
    auto* g = original->add_component<SkeletonGraphic>();
    auto private_data = testing::test_skeleton(sprites, "burst");  // not in the library
    g->set_skeleton_data(private_data);
    g->set_starting_animation("move", false);
    SceneObject* copy = instantiate(*original, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* cg = copy->get_component<SkeletonGraphic>();
    ASSERT_NE(cg, nullptr);
    ASSERT_NE(cg->skeleton(), nullptr);
    EXPECT_EQ(&cg->skeleton()->data(), private_data.get());
    int completes = 0;
    cg->on_complete.add_listener([&](const TrackEntry&) { ++completes; });
    frames(60);
    EXPECT_EQ(completes, 1);
    // 1.2 s is past the end of the 1 s animation. Not looped, it completes once and holds its last
    // key, 10 + 100.
    EXPECT_FLOAT_EQ(cg->skeleton()->find_bone("arm")->x, 110.0f);
    EXPECT_FLOAT_EQ(g->skeleton()->find_bone("arm")->x, 10.0f);  // the original never played
}

TEST_F(SkeletonGraphicTest, MissingDataLogsAndDrawsNothing) {
    auto capture = LogCapture::attach();
    auto* g =
        from_template(R"({"type": "SkeletonGraphic", "skeleton": "ghost", "animation": "spin"})");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(capture->contains("no skeleton data \"ghost\""));
    // Without data the calls fail quietly, with null and false, so a scene with a missing skeleton
    // keeps running. The count at the end shows that neither these calls nor the frames repeat the
    // message.
    EXPECT_EQ(g->set_animation(0, "spin", true), nullptr);
    EXPECT_FALSE(g->set_skin("red"));
    frames(3);
    RecordingSink sink;
    g->draw_mesh(sink);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(capture->count("no skeleton data \"ghost\""), 1u);
}

TEST_F(SkeletonGraphicTest, DrawsEveryShownAttachmentAtItsBoneInOneBatchPerTexture) {
    SceneObject* o = scene.create_object("Hero");
    auto* g = o->add_component<SkeletonGraphic>();
    g->set_skeleton_data(data);
    // The component's colour multiplies the slot's: the body ends at alpha 0.5, the glove at 0.5 *
    // 128 / 255, about 0.25.
    g->set_color({1, 1, 1, 0.5f});
    RecordingSink sink;
    g->draw_mesh(sink);
    // Body and glove share the texture; the hat is not in the default skin.
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].texture, sprites.texture.get());
    EXPECT_EQ(sink.quads(), 2u);
    // A reference into the recorded call, valid only until calls is cleared further down. Each
    // quad has four vertices in slot order: 0 to 3 are the body, 4 to 7 the glove; two apart are
    // opposite corners.
    const auto& v = sink.calls[0].vertices;
    // The body: 40 x 20 about the root, the sprite's part of the 64 x 32 texture.
    EXPECT_TRUE(near(v[0].position, {-20, -10}));
    EXPECT_TRUE(near(v[2].position, {20, 10}));
    // v runs down the texture while y runs up, so the lower left corner has the larger v: 16 of 32
    // rows is 0.5.
    EXPECT_TRUE(near(v[0].uv, {0, 0.5f}));
    EXPECT_TRUE(near(v[2].uv, {0.5f, 0}));
    EXPECT_FLOAT_EQ(v[0].color.a, 0.5f);
    // The glove: 5 along the hand (at 30, 0, turned a quarter) is 5 up; a 10 x 10 square there,
    // its slot half transparent.
    EXPECT_TRUE(near(v[4].position, {35, 0}));
    // The glove's local corners (0, -5) and (10, 5) become (5, 0) and (-5, 10) when turned a
    // quarter, then move by 30 along x.
    EXPECT_TRUE(near(v[6].position, {25, 10}));
    EXPECT_NEAR(v[4].color.a, 0.5f * 128.0f / 255.0f, 1e-3);

    // A missing attachment draws nothing for its slot; a picture without a size in the skin is
    // drawn at its pixel size.
    auto capture = LogCapture::attach();
    EXPECT_FALSE(g->set_attachment("glove", "mitten"));
    sink.calls.clear();
    g->draw_mesh(sink);
    EXPECT_EQ(sink.quads(), 1u);
    EXPECT_TRUE(g->set_attachment("glove", "fist"));
    sink.calls.clear();
    g->draw_mesh(sink);
    ASSERT_EQ(sink.quads(), 2u);
    const auto& f = sink.calls[0].vertices;
    EXPECT_NEAR(std::fabs(f[6].position.x - f[4].position.x), 8.0f, 1e-3);   // 8 tall, turned
    EXPECT_NEAR(std::fabs(f[6].position.y - f[4].position.y), 16.0f, 1e-3);  // 16 wide, turned
}

TEST_F(SkeletonGraphicTest, ASpriteResolverOfItsOwnReplacesTheDataSprites) {
    SceneObject* o = scene.create_object("Hero");
    auto* g = o->add_component<SkeletonGraphic>();
    g->set_skeleton_data(data);
    auto other = Texture::solid(8, 8, Color::black(), "other");
    // Null means no replacement, and the sprite from the data is used. The body thus changes
    // texture while the glove doesn't, which splits the drawing into two calls, in slot order.
    g->set_sprite_resolver([&](const std::string& name) -> std::shared_ptr<Sprite> {
        return name == "pics:body" ? Sprite::whole(other, name) : nullptr;
    });
    RecordingSink sink;
    g->draw_mesh(sink);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].texture, other.get());
    EXPECT_EQ(sink.calls[1].texture, sprites.texture.get());  // the glove keeps the data's
}

// Each follower sits under its parent bone's object, so its rect has to end up matching the bone
// relative to that parent. The item is moved and turned by 30 degrees to show that this holds away
// from the origin.
TEST_F(SkeletonGraphicTest, FollowersBelowASkeletonMirrorItsBones) {
    // "skroot" stays at the skeleton's origin; "arm" and "arm/hand" follow their bones.
    auto t = Template::parse(R"({"name": "Item", "rect": {"pos": [300, 200], "rot": 30},
        "components": [{"type": "SkeletonGraphic", "skeleton": "hero", "animation": "spin"}],
        "children": [{"name": "skroot", "children": [
            {"name": "arm", "components": [{"type": "SkeletonBoneFollower", "bone": "arm"}],
             "children": [{"name": "hand",
                           "components": [{"type": "SkeletonBoneFollower", "bone": "hand"}]}]}]}]})",
                             "item");
    ASSERT_NE(t, nullptr);
    SceneObject* item = t->instantiate(scene);
    ASSERT_NE(item, nullptr);
    auto* g = item->get_component<SkeletonGraphic>();
    // 13 frames are 0.26 s, which turns the arm by about 94 degrees.
    frames(13);  // a quarter turn and a bit of the arm
    SceneObject* hand = item->find("skroot/arm/hand");
    ASSERT_NE(hand, nullptr);
    const Bone& bone = *g->skeleton()->find_bone("hand");
    const Vec2 expected = item->rect().local_to_world(bone.world.apply({0, 0}));
    EXPECT_TRUE(near(hand->rect().world_position(), expected, 0.01f));
    // A second point, 10 along the hand's x axis, checks the rotation too; the origin alone would
    // match at any angle.
    const Vec2 tip = item->rect().local_to_world(bone.world.apply({10, 0}));
    EXPECT_TRUE(near(hand->rect().local_to_world({10, 0}), tip, 0.01f));

    auto capture = LogCapture::attach();
    hand->get_component<SkeletonBoneFollower>()->set_bone("tail");
    frames(2);
    // Two frames pass with the unknown bone, but it is logged once, not once per frame.
    EXPECT_EQ(capture->count("has no bone \"tail\""), 1u);
}

TEST_F(SkeletonGraphicTest, WritesItsPropertiesForTemplates) {
    auto* g = from_template(
        R"({"type": "SkeletonGraphic", "skeleton": "hero", "animation": "move", "loop": false, "timeScale": 2})");
    ASSERT_NE(g, nullptr);
    // The template gave no skin, so "red" in the captured document can only come from the live
    // component.
    g->set_skin("red");
    const auto doc = Template::capture(g->object())->document();
    const auto& c = doc["components"][0];
    EXPECT_EQ(c["type"], "SkeletonGraphic");
    EXPECT_EQ(c["skeleton"], "hero");
    EXPECT_EQ(c["skin"], "red");
    EXPECT_EQ(c["animation"], "move");
    EXPECT_EQ(c["loop"], false);
    EXPECT_EQ(c["timeScale"], 2.0);
}

}  // namespace
}  // namespace pelumo
