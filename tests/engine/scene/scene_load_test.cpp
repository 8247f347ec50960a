// Scene changes in the background: an operation held back at 0.9 until it is allowed, then
// activated at the scene's next update (unkept roots gone, kept ones and the new roots there);
// a template that does not arrive leaves the scene as it was; a cancelled load never activates.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"

namespace pelumo {
namespace {

// Tests start a load by name, feed the operation by hand in place of a real download, and run
// frames to see when the roots change. An operation moves from fetching to waiting at 0.9 and then
// to done; the switch happens inside a frame, never in the call that allows it. The fixture holds
// one kept root and one ordinary root, so the list of root names shows whether a switch took
// place.
struct SceneLoads : ::testing::Test {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    SceneObject* kept = nullptr;

    void SetUp() override {
        kept = scene.create_object("Kept");
        kept->keep_across_scenes();
        scene.create_object("Old");
    }
    // Static, so that the lambdas without captures in the failure table can call it.
    static std::shared_ptr<const Template> Parse(const char* json) {
        auto t = Template::parse(json, "Scenes/Next");
        EXPECT_NE(t, nullptr);
        return t;
    }
    // Names come in root order, so comparisons also check that kept roots stay ahead of the new
    // ones.
    std::vector<std::string> RootNames() const {
        std::vector<std::string> names;
        for (SceneObject* r : scene.roots()) names.push_back(r->name());
        return names;
    }
};

// The children become the scene's roots, and the template's own root, "Next", does not appear
// among them.
constexpr const char* kNext = R"({"name": "Next", "children": [{"name": "A"}, {"name": "B"}]})";

TEST_F(SceneLoads, HeldBackAtNineTenthsUntilAllowedThenActivatedAtTheNextUpdate) {
    float fetched = 0.0f;
    auto op = scene.begin_load("Scenes/Next");
    op->set_allow_scene_activation(false);
    // The operation asks this callback each time progress is read, so changing the variable is
    // enough. The variable must outlive those reads.
    op->set_fetch_progress([&] { return fetched; });
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    fetched = 0.5f;
    // The fetch fills the first nine tenths: 0.5 * 0.9 = 0.45.
    EXPECT_FLOAT_EQ(op->progress(), 0.45f);
    fetched = 1.0f;  // the download is done but the template is not there yet
    EXPECT_LT(op->progress(), 0.9f);

    op->fetched(Parse(kNext));
    // Several frames, to show that waiting does not end by itself after a while.
    for (int i = 0; i < 5; ++i) loop.run_frame();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Kept", "Old"}));

    op->set_allow_scene_activation(true);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Kept", "Old"}));  // not before the update
    loop.run_frame();
    EXPECT_TRUE(op->is_done());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Kept", "A", "B"}));
    EXPECT_EQ(scene.pending_load_count(), 0u);
}

// The held load was begun first, so a strict queue would stall behind it. The second template has
// no children, which leaves only the kept root; the held load can still activate afterwards.
TEST_F(SceneLoads, AHeldLoadDoesNotBlockALaterOneThatIsAllowed) {
    auto held = scene.begin_load("Scenes/Next");
    held->set_allow_scene_activation(false);
    held->fetched(Parse(kNext));
    auto clear = scene.begin_load("Scenes/Clear");
    clear->fetched(Parse(R"({"name": "Clear"})"));
    loop.run_frame();
    EXPECT_TRUE(clear->is_done());
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Kept"}));
    held->set_allow_scene_activation(true);
    loop.run_frame();
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Kept", "A", "B"}));
}

// A cancelled load counts as done but not as failed, even though its template had arrived. The
// cases share one scene, so each must leave the roots as the next one expects them.
TEST_F(SceneLoads, FailuresAndCancellingLeaveTheSceneAsItWas) {
    auto log = LogCapture::attach();
    struct Case {
        const char* name;
        std::function<void(SceneLoadOperation&)> feed;
        bool failed;
        // Part of the expected log line, or null where no line is checked. The log is not cleared
        // between cases, so these texts must differ from each other.
        const char* line;
    };
    const Case cases[] = {
        {"not fetched", [](SceneLoadOperation& op) { op.fetch_failed("no such asset"); }, true,
         "Scene \"Scenes/Next\" not loaded: no such asset"},
        {"no template", [](SceneLoadOperation& op) { op.fetched(nullptr); }, true,
         "not loaded: the scene \"Scenes/Next\" has no template"},
        {"cancelled",
         [](SceneLoadOperation& op) {
             op.fetched(Parse(kNext));
             op.cancel();
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = scene.begin_load("Scenes/Next");
        c.feed(*op);
        for (int i = 0; i < 3; ++i) loop.run_frame();
        EXPECT_TRUE(op->is_done());
        EXPECT_EQ(op->failed(), c.failed);
        if (c.line) {
            EXPECT_TRUE(log->contains(c.line));
        }
        EXPECT_EQ(RootNames(), (std::vector<std::string>{"Kept", "Old"}));
        EXPECT_EQ(scene.pending_load_count(), 0u);
    }
}

}  // namespace
}  // namespace pelumo
