// The small helpers: text checks, paths and channel, scene-object helpers, and the routine
// singleton.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_relay.h"
#include "logic/core/function_expansion.h"
#include "logic/core/ienumerator_tool.h"
#include "logic/core/path_utility.h"
#include "logic/core/utools.h"

namespace {

using Tool::UTools;

// Checks the text, path and channel helpers as plain calls, then runs the scene helpers against a
// real scene. The SceneHelpersTest fixture supplies a frame loop and a scene bound to it; tests
// build small object trees there and inspect the result of each helper. Only the routine test
// advances the loop, since its waits need simulated time to pass.
TEST(UToolsTest, IsPhone) {
    struct Case {
        const char* text;
        bool phone;
    };
    // The accepted numbers have eleven digits and start with 13, 15 or 19. The others fail in turn
    // for twelve digits, a second digit of 2, spaces, ten digits, a first digit of 2, a letter in
    // the last place, a trailing newline and empty text.
    const Case cases[] = {
        {"13800138000", true},
        {"19912345678", true},
        {"15000000000", true},
        {"138001380001", false},
        {"12800138000", false},
        {"138 0013 8000", false},
        {"1380013800", false},
        {"23800138000", false},
        {"1380013800a", false},
        {"13800138000\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UTools::IsPhone(c.text), c.phone) << c.text;
}

TEST(UToolsTest, IdeographCounting) {
    // Ideographs, Latin letters, full-width punctuation and an ideograph outside the range.
    const std::string line = "床前明月光，abc疑是地上霜。𠀀";
    // Five ideographs before the comma and five after it give 10; the comma, the three letters,
    // the full stop and the last character add nothing.
    EXPECT_EQ(UTools::GetCharCount(line), 10);
    EXPECT_TRUE(UTools::BChinese("月"));
    EXPECT_FALSE(UTools::BChinese("，"));
    EXPECT_FALSE(UTools::BChinese("a"));
    EXPECT_TRUE(UTools::Bschars("，"));
    // Guards the upper bound as inclusive: the last ideograph of the range must not be taken for
    // punctuation.
    EXPECT_FALSE(UTools::Bschars("龥"));  // U+9FA5, the last of the range
    EXPECT_EQ(UTools::CleanString("床前\r\n明月\n"), "床前明月");
    EXPECT_EQ(UTools::GetCharCount(UTools::CleanString("一\n二\r三")), 3);
}

TEST(UToolsTest, SplitKeepsEmptyPieces) {
    // Empty text gives no list at all, not a list with one empty piece, so a caller must test the
    // result before dereferencing it.
    EXPECT_FALSE(UTools::GetSplitStringList("", '|').has_value());
    EXPECT_EQ(*UTools::GetSplitStringList("a|b|", '|'), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(*UTools::GetSplitStringList("3_4", '_'), (std::vector<std::string>{"3", "4"}));
}

// The virtual destructor makes the type polymorphic, which a run-time check of the element kind
// requires.
struct Model {
    virtual ~Model() = default;
};
struct ItemModel : Model {};

TEST(UToolsTest, PraseListKeepsOrderAndEmptiesAndRejectsOtherKinds) {
    std::vector<std::shared_ptr<Model>> in{std::make_shared<ItemModel>(), nullptr,
                                           std::make_shared<ItemModel>()};
    auto out = UTools::PraseList<ItemModel>(in);
    ASSERT_EQ(out.size(), 3u);
    // Comparing addresses shows that the output shares the input's objects and does not copy them.
    // The null at index 1 keeps its place, so indexes still match.
    EXPECT_EQ(out[0].get(), in[0].get());
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2].get(), in[2].get());
    EXPECT_TRUE(UTools::PraseList<ItemModel>(std::vector<std::shared_ptr<Model>>{}).empty());
    in.push_back(std::make_shared<Model>());
    // One element of the wrong kind fails the whole call, even though the three before it convert.
    EXPECT_THROW(UTools::PraseList<ItemModel>(in), std::bad_cast);
}

TEST(PathUtilityTest, PrefixAndChannelPerPlatform) {
    using pelumo::PlatformKind;
    // The prefix ends in two slashes; the third comes from the path itself, so an absolute path is
    // expected here.
    EXPECT_EQ(Tool::PathUtility::WebRequstPersisitentPath("/data/app", PlatformKind::Android),
              "jar:file:///data/app");
    EXPECT_EQ(Tool::PathUtility::WebRequstPersisitentPath("/var/app", PlatformKind::IOS),
              "file:///var/app");
    EXPECT_EQ(Tool::PathUtility::WebRequstPersisitentPath("/home/u/.local/share/pelumo",
                                                          PlatformKind::LinuxDesktop),
              "/home/u/.local/share/pelumo");
    EXPECT_EQ(Tool::PathUtility::AndroidChannel(PlatformKind::Android), "zeze");
    EXPECT_EQ(Tool::PathUtility::AndroidChannel(PlatformKind::LinuxDesktop), "wyx");
}

class SceneHelpersTest : public ::testing::Test {
protected:
    // Declared before the scene, which takes its address: members are built in this order and
    // destroyed in reverse, so the loop outlives the scene.
    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
};

TEST_F(SceneHelpersTest, FindTargetAndDeepFindChild) {
    pelumo::SceneObject* root = scene.create_object("Panel");
    pelumo::SceneObject* top = root->create_child("Top");
    pelumo::SceneObject* title = top->create_child("Title");
    title->add_component<pelumo::Image>();
    root->create_child("Other")->create_child("Deep")->create_child("Star");

    EXPECT_NE(FunctionExpansion::FindTarget<pelumo::Image>(root, "Top/Title"), nullptr);
    // The path must resolve and the object found must also carry the component; "Top" exists but
    // fails the second condition.
    EXPECT_EQ(FunctionExpansion::FindTarget<pelumo::Image>(root, "Top"), nullptr);  // no Image
    EXPECT_EQ(FunctionExpansion::FindTarget<pelumo::Image>(root, "Title"),
              nullptr);  // no deep search
    EXPECT_EQ(FunctionExpansion::DeepFindChild(root, "Title"), title);
    EXPECT_EQ(FunctionExpansion::DeepFindChild(root, "Star")->name(), "Star");
    EXPECT_EQ(FunctionExpansion::DeepFindChild(root, "Top/Title"), title);
    EXPECT_EQ(FunctionExpansion::DeepFindChild(root, "Nowhere"), nullptr);
}

TEST_F(SceneHelpersTest, SetParentAndResetTrans) {
    pelumo::SceneObject* layer = scene.create_object("Layer");
    pelumo::SceneObject* panel = scene.create_object("Panel");
    // With anchors at opposite corners the offsets are the distances from the parent's edges, so
    // zero offsets make the panel fill its layer.
    panel->rect().set_anchors({0, 0}, {1, 1});
    panel->rect().set_local_position({30, 40});
    panel->rect().set_rotation(15);
    panel->rect().set_scale({2, 2});
    panel->rect().set_offset_min({5, 5});

    // Passing the rect selects the reset that also clears the offsets; passing the scene object,
    // as for the icon below, leaves the size alone.
    FunctionExpansion::SetParentAndResetTrans(&panel->rect(), layer);
    EXPECT_EQ(panel->parent(), layer);
    EXPECT_EQ(panel->rect().rotation(), 0.0f);
    EXPECT_EQ(panel->rect().scale().x, 1.0f);
    EXPECT_EQ(panel->rect().offset_min().x, 0.0f);
    EXPECT_EQ(panel->rect().offset_max().y, 0.0f);

    pelumo::SceneObject* icon = scene.create_object("Icon");
    icon->rect().set_size({10, 10});
    icon->rect().set_local_position({7, 8});
    FunctionExpansion::SetParentAndResetTrans(icon, panel);
    EXPECT_EQ(icon->parent(), panel);
    EXPECT_EQ(icon->rect().local_position().x, 0.0f);
    EXPECT_EQ(icon->rect().size().x, 10.0f);  // the plain reset keeps the size
}

TEST_F(SceneHelpersTest, AddCallAppendsEntriesOfTheGivenKind) {
    auto* relay = scene.create_object("Trigger")->add_component<pelumo::PointerEventRelay>();
    int clicks = 0;
    pelumo::Vec2 downAt;
    FunctionExpansion::AddCall(
        relay, [&] { ++clicks; }, pelumo::PointerEventType::Click);
    FunctionExpansion::AddCall(
        relay, [&](pelumo::PointerEventData& e) { downAt = e.position; },
        pelumo::PointerEventType::Down);
    // The second call adds an entry beside the first and does not replace it.
    ASSERT_EQ(relay->entries().size(), 2u);
    pelumo::PointerEventData e;
    e.position = {3, 4};
    relay->on_pointer_click(e);
    // Both handlers get the same event, but the click count stays at 1 because this call reaches
    // only the Down entry.
    relay->on_pointer_down(e);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downAt.x, 3.0f);
}

// Both parameters are references, so the tool and the counter must stay alive for as long as the
// routine can resume.
pelumo::Routine CountSeconds(Tool::IEnumeratorTool& tool, int& ticks) {
    for (int i = 0; i < 3; ++i) {
        co_await tool.waitForHalfSecond();
        ++ticks;
    }
}

TEST_F(SceneHelpersTest, IEnumeratorToolRunsRoutinesAndIsKeptAcrossScenes) {
    pelumo::SceneObject* host = scene.create_object("IEnumeratorTool");
    Tool::IEnumeratorTool* tool = host->add_component<Tool::IEnumeratorTool>();
    EXPECT_EQ(Tool::IEnumeratorTool::instance(), tool);
    EXPECT_TRUE(host->kept_across_scenes());
    // Equal addresses show that the tool hands out the shared wait object and not one of its own.
    EXPECT_EQ(&tool->waitForOneSecond(), &pelumo::waits::one_second);

    int ticks = 0;
    pelumo::RoutineHandle h = tool->StartCoroutine(CountSeconds(*tool, ticks));
    for (int i = 0; i < 30; ++i) loop.run_frame();  // 0.6 s
    // 30 frames of 0.02 s pass the first half-second wait, while the second would end only at
    // about 1 s.
    EXPECT_EQ(ticks, 1);

    scene.destroy_unkept_roots();
    EXPECT_EQ(scene.find("IEnumeratorTool"), host);

    // A second copy removes itself; destroying the tool stops its routines.
    pelumo::SceneObject* extra = scene.create_object("Extra");
    extra->add_component<Tool::IEnumeratorTool>();
    EXPECT_EQ(scene.find("Extra"), nullptr);
    host->destroy_immediate();
    // 100 frames are 2 s, more than the two remaining waits need, so a routine that was still
    // running would raise the count to 3.
    for (int i = 0; i < 100; ++i) loop.run_frame();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(h.running());
}

}  // namespace
