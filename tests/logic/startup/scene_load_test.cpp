// The scene loaders on the built sample pack: the combined progress of the scene and the extra
// tasks on the loading panel, finishing once, the panels a scene change removes and keeps, the
// first panel and the half-second before the loading panel hides, and what goes wrong: an
// unknown scene name, a second start while loading, a scene that is not in the content.
#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "logic/assets/logic_fixture.h"
#include "logic/core/ienumerator_tool.h"
#include "logic/samples/sample_panels.h"
#include "logic/startup/class_table.h"
#include "logic/startup/sample_loaders.h"
#include "logic/startup/scene_load_manager.h"
#include "logic/ui/debug_info_panel.h"
#include "logic/ui/loading_panel.h"

namespace SceneLoadTest {

// A loader whose tasks the test reports for by hand; counts its finishes.
class HandLoad : public Hotfix::SceneLoad {
public:
    explicit HandLoad(std::string name) : SceneLoad(std::move(name)) {}
    void RegisterAllLoadTask() override {
        // The size stays at two, so each index captured below remains valid whenever its task
        // starts.
        for (std::size_t i = 0; i < reports.size(); ++i)
            RegisterLoadTask([this, i](HotCallback<float> report) {
                // Starting a task only stores its callback and counts it. The load then stays open
                // until the test calls the callback, and the next load replaces it with a new one.
                reports[i] = std::move(report);
                ++started;
            });
    }
    void OnLoadFinish() override { ++finishes; }
    std::vector<HotCallback<float>> reports = std::vector<HotCallback<float>>(2);
    int started = 0;
    int finishes = 0;
};

// The same without tasks.
class BareLoad : public Hotfix::SceneLoad {
public:
    // It registers no tasks of its own, which leaves the scene itself as the whole of the
    // progress.
    explicit BareLoad(std::string name) : SceneLoad(std::move(name)) {}
    void OnLoadFinish() override { ++finishes; }
    int finishes = 0;
};

// A first panel whose template is not in the content, and a loader opening it.
class MissingPanel : public Hotfix::UI::UIPanel {
public:
    explicit MissingPanel(std::string url) : UIPanel(std::move(url)) {}
};
class OpensMissingPanel : public Hotfix::SceneLoad {
public:
    explicit OpensMissingPanel(std::string name) : SceneLoad(std::move(name)) {}
    // The panel asked for here fails to load, so this loader covers a finish that is not followed
    // by an opened panel.
    void OnLoadFinish() override { OpenFirstPanel<MissingPanel>(); }
};

}  // namespace SceneLoadTest

namespace pelumo::logic_test {
namespace {

using namespace Hotfix::Manager;
using Hotfix::SceneLoadAttribute;
using Hotfix::UI::EUIPanelDepth;
using Hotfix::UI::LoadingPanel;
using Hotfix::UI::UIAttribute;
using SceneLoadTest::BareLoad;
using SceneLoadTest::HandLoad;

struct SceneLoads : LogicFixture {
    UIPanelManager& panels = *UIPanelManager::instance();
    SceneLoadManager& loaders = *SceneLoadManager::instance();

    void SetUp() override {
        LogicFixture::SetUp();
        // Everything below needs the pack's content. Skipping leaves SetUp at once, and the test
        // body does not run.
        if (!fs::exists(SamplePack() / "catalog.json"))
            GTEST_SKIP() << "the sample pack is not built";
        StartEngine();
        // The component type is registered before a component of it is added to an object.
        Tool::IEnumeratorTool::Register();
        scene.create_object("IEnumeratorTool")->add_component<Tool::IEnumeratorTool>();
        // A marker for the scene in place before a load: it disappears when a new scene takes over
        // and stays when the load fails.
        scene.create_object("OldWorld");
        const Type uiPanel = Types::Class("UIPanel", "Hotfix.UI.UIPanel");
        for (const Type& t : {
                 // The last argument is given to the loading panel alone. It is the panel that
                 // stays through a scene change, while DebugInfo, registered without it, is
                 // removed.
                 Types::Tagged<LoadingPanel>(
                     "LoadingPanel", "Hotfix.UI.LoadingPanel", uiPanel,
                     {std::make_shared<UIAttribute>(LoadingUrl(), EUIPanelDepth::Loading, true)}),
                 Types::Tagged<Hotfix::UI::DebugInfoPanel>(
                     "DebugInfoPanel", "Hotfix.UI.DebugInfoPanel", uiPanel,
                     {std::make_shared<UIAttribute>("DebugInfo", EUIPanelDepth::Popup)}),
                 Types::Tagged<Hotfix::UI::GamePanel>(
                     "GamePanel", "Hotfix.UI.GamePanel", uiPanel,
                     {std::make_shared<UIAttribute>("SampleGame")}),
                 Types::Tagged<SceneLoadTest::MissingPanel>(
                     "MissingPanel", "SceneLoadTest.MissingPanel", uiPanel,
                     {std::make_shared<UIAttribute>("NoSuchTemplate")}),
             })
            panels.CheckType(t);
    }

    // Called from SetUp, when the object is fully constructed, so an override in a derived fixture
    // decides which template the loading panel is registered with.
    virtual std::string LoadingUrl() const { return "LoadingPanel"; }

    // Registers the loader classes under their scene names and makes the loaders.
    void Loaders(std::initializer_list<std::pair<Type, std::string>> classes) {
        // All classes have to be known before Init, since that call makes the loaders from what
        // has been registered. The scene name in the pair is not needed here; the attribute
        // already carries it.
        for (const auto& [type, scene_name] : classes) loaders.CheckType(type);
        loaders.Init();
    }
    template <class L>
    static std::pair<Type, std::string> Loader(const std::string& scene_name) {
        // The scene name is part of the full class name, so two loaders registered in one test do
        // not share a name.
        return {Types::Tagged<L>("Loader", "Tests.Loader." + scene_name, nullptr,
                                 {std::make_shared<SceneLoadAttribute>(scene_name)}),
                scene_name};
    }
    template <class L>
    L* Get(const std::string& scene_name) {
        // Gives null both when the scene has no loader and when its loader is of another class.
        return dynamic_cast<L*>(loaders.GetSceneLoad(scene_name));
    }

    LoadingPanel* Loading() const { return panels.GetPanel<LoadingPanel>(); }
    std::string Shown() const {
        LoadingPanel* p = Loading();
        // Neither the panel nor its text field is taken for granted. The fallback text cannot
        // equal a percentage, so a missing panel shows up as a readable mismatch.
        auto* text = p ? p->Find<Text>(LoadingPanel::kProgressText) : nullptr;
        return text ? text->text() : "(no loading panel)";
    }
    bool HasRoot(const std::string& name) const { return scene.find(name) != nullptr; }
    // This is the loop's own time, so the delays measured with it do not depend on how fast the
    // machine runs the test.
    double Now() { return loop.time().time; }
};

TEST_F(SceneLoads, TwoTasksShowOneThirdThenTwoThirdsAndFinishOnceHalfASecondBeforeTheBarHides) {
    Loaders({Loader<HandLoad>("GameScene")});
    HandLoad* loader = Get<HandLoad>("GameScene");
    ASSERT_NE(loader, nullptr);
    // One unit for the scene and one for each of the two tasks.
    EXPECT_EQ(loader->totalProgress(), 3);

    // The second pass uses the same loader, to show that progress, callbacks and the finished
    // state start afresh.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("load " + std::to_string(round));
        loaders.LoadScene("GameScene");
        // The counter is not reset between loads: it reaches 2 in the first round and 4 in the
        // second.
        ASSERT_TRUE(RunUntil([&] { return loader->started == 2 * round; }));
        ASSERT_TRUE(RunUntil([&] { return HasRoot("GameWorld"); }));
        EXPECT_FALSE(HasRoot("OldWorld"));
        EXPECT_TRUE(HasRoot("IEnumeratorTool"));  // kept across scenes
        EXPECT_EQ(Shown(), "33%");                // the scene's unit, and no task has reported
        loader->reports[0](1.0f);
        // Scene 1, tasks 1 and 0: 2 of 3 units is 66.67 percent, which is cut to 66 and not
        // rounded up.
        EXPECT_EQ(Shown(), "66%");
        loader->reports[1](0.5f);
        // Half of the second task brings the sum to 2.5 of 3, or 83.33 percent.
        EXPECT_EQ(Shown(), "83%");
        // At 2.5 units the load is still open, so the count is that of the earlier rounds.
        EXPECT_EQ(loader->finishes, round - 1);
        // A report gives the task's state and not an addition: 1.0 after 0.5 counts as 1, which
        // makes the sum exactly 3. The finish happens within this call, without a frame in
        // between.
        loader->reports[1](1.0f);
        EXPECT_EQ(Shown(), "100%");
        EXPECT_EQ(loader->finishes, round);
        // A task reporting its end again while the loader finishes does not finish it twice.
        loader->reports[1](1.0f);
        loader->reports[0](2.0f);  // clamped to 1
        EXPECT_EQ(loader->finishes, round);
        // The clock is read before another frame runs, so the wait below is measured from the
        // finish itself.
        const double finished = Now();
        ASSERT_TRUE(Loading()->isVisible());
        ASSERT_TRUE(RunUntil([&] { return !Loading()->isVisible(); }));
        EXPECT_NEAR(Now() - finished, 0.5, 0.05);
        EXPECT_FALSE(loader->isLoading());
        EXPECT_EQ(loader->finishes, round);
        // The next load starts from nothing again.
        scene.create_object("OldWorld");
    }
}

TEST_F(SceneLoads, ALoaderWithoutTasksFinishesOnceTheScenePassesNineTenths) {
    Loaders({Loader<BareLoad>("GameScene")});
    BareLoad* loader = Get<BareLoad>("GameScene");
    ASSERT_NE(loader, nullptr);
    // Without tasks the scene's unit is the total, so the scene alone takes the bar to 100%.
    EXPECT_EQ(loader->totalProgress(), 1);
    loaders.LoadScene("GameScene");
    // Waits for at least one finish; the exact number is checked after the loader is idle, when a
    // second finish would have shown itself.
    ASSERT_TRUE(RunUntil([&] { return loader->finishes > 0; }));
    EXPECT_EQ(Shown(), "100%");
    EXPECT_EQ(log->count("Loads scene 'GameScene' completed."), 1u);
    ASSERT_TRUE(RunUntil([&] { return !loader->isLoading(); }));
    // Checked only once the loader is idle, because the finish alone is not taken as proof that
    // the new scene is in place.
    EXPECT_TRUE(HasRoot("GameWorld"));
    EXPECT_EQ(loader->finishes, 1);
}

TEST_F(SceneLoads, TheGameSceneRemovesUnkeptPanelsOpensItsPanelAndHidesTheBarHalfASecondAfterIt) {
    Loaders({Loader<Hotfix::GameSceneLoad>("GameScene")});
    Hotfix::UI::DebugInfoPanel* debug = nullptr;
    // The panel arrives through a callback some frames later. It has to be there before the load
    // starts, or its removal would prove nothing.
    panels.ShowPanel<Hotfix::UI::DebugInfoPanel>([&](auto* p) { debug = p; });
    ASSERT_TRUE(RunUntil([&] { return debug != nullptr; }));

    loaders.LoadScene("GameScene");
    ASSERT_TRUE(RunUntil([&] { return log->contains("Scene loaded: Scenes/GameScene"); }));
    // The start of the measurement for the loader's tasks, which are still to report once the
    // scene is in.
    const double sceneIn = Now();
    // The panel is looked up by its name because debug may point at a destroyed panel by now.
    EXPECT_EQ(panels.FindPanel("DebugInfo"), nullptr);
    ASSERT_NE(Loading(), nullptr);
    EXPECT_TRUE(Loading()->isVisible());
    // The scene's unit out of three; the two tasks have added nothing yet.
    EXPECT_EQ(Shown(), "33%");

    ASSERT_TRUE(RunUntil([&] { return log->contains("Loads scene 'GameScene' completed."); }));
    const double finished = Now();
    EXPECT_NEAR(finished - sceneIn, 4.0, 0.1);  // the one-second task's four steps
    // The panel is opened by the finishing loader and loads over some frames, so the lookup can
    // give null at first.
    ASSERT_TRUE(RunUntil([&] {
        auto* game = panels.GetPanel<Hotfix::UI::GamePanel>();
        return game && game->isVisible();
    }));
    // The half second runs from the moment the panel is visible and not from the finish, so the
    // bar covers the time the panel takes to load.
    const double opened = Now();
    EXPECT_TRUE(Loading()->isVisible());
    ASSERT_TRUE(RunUntil([&] { return !Loading()->isVisible(); }));
    EXPECT_NEAR(Now() - opened, 0.5, 0.05);
    EXPECT_TRUE(panels.GetPanel<Hotfix::UI::GamePanel>()->isVisible());
    EXPECT_NE(panels.FindPanel("LoadingPanel"), nullptr);  // kept for the next load
}

TEST_F(SceneLoads, AFirstPanelThatDoesNotLoadStillLetsTheBarHide) {
    Loaders({Loader<SceneLoadTest::OpensMissingPanel>("GameScene")});
    loaders.LoadScene("GameScene");
    ASSERT_TRUE(RunUntil([&] { return log->contains("Loads scene 'GameScene' completed."); }));
    ASSERT_TRUE(RunUntil([&] { return log->contains("Failed to Load:NoSuchTemplate"); }));
    // A failed first panel starts the same half second as an opened one. If the loader waited for
    // success alone, the bar would stay up for good.
    const double failed = Now();
    ASSERT_TRUE(RunUntil([&] { return !Loading()->isVisible(); }));
    EXPECT_NEAR(Now() - failed, 0.5, 0.05);
    EXPECT_FALSE(loaders.GetSceneLoad("GameScene")->isLoading());
}

TEST_F(SceneLoads, UnknownNamesSecondStartsAndMissingScenesChangeNothingLasting) {
    // "Nowhere" has a loader but no scene in the content, which is a different failure from a name
    // without a loader.
    Loaders({Loader<HandLoad>("GameScene"), Loader<BareLoad>("Nowhere")});
    Hotfix::UI::DebugInfoPanel* debug = nullptr;
    panels.ShowPanel<Hotfix::UI::DebugInfoPanel>([&](auto* p) { debug = p; });
    ASSERT_TRUE(RunUntil([&] { return debug != nullptr; }));

    {
        SCOPED_TRACE("an unknown scene name");
        loaders.LoadScene("NoSuchScene");
        EXPECT_TRUE(log->contains("[SceneLoadManager] Cannot found scene(NoSuchScene) loader"));
        // A load started by mistake would need some frames before its panel or scene appeared.
        Frames(10);
        EXPECT_EQ(Loading(), nullptr);
        EXPECT_TRUE(HasRoot("OldWorld"));
    }
    {
        SCOPED_TRACE("a scene the content does not have");
        BareLoad* loader = Get<BareLoad>("Nowhere");
        loaders.LoadScene("Nowhere");
        // Seeing the bar first shows that the load was under way before it failed.
        ASSERT_TRUE(RunUntil([&] { return Loading() && Loading()->isVisible(); }));
        ASSERT_TRUE(RunUntil([&] { return !loader->isLoading(); }, 2000));
        EXPECT_FALSE(Loading()->isVisible());
        EXPECT_TRUE(log->contains("[SceneLoad] scene(Nowhere) not loaded"));
        EXPECT_TRUE(HasRoot("OldWorld"));
        // Panels are removed when a new scene comes in, not when a load begins, so after this
        // failure debug still points at a live panel.
        EXPECT_NE(panels.FindPanel("DebugInfo"), nullptr);
        EXPECT_TRUE(debug->isVisible());
        EXPECT_EQ(loader->finishes, 0);
        // The loader is free again.
        const auto tries = log->count("start load scene: Nowhere");
        loaders.LoadScene("Nowhere");
        ASSERT_TRUE(RunUntil([&] { return !loader->isLoading(); }, 2000));
        EXPECT_EQ(log->count("start load scene: Nowhere"), tries + 1);
    }
    {
        SCOPED_TRACE("a second start while loading");
        HandLoad* loader = Get<HandLoad>("GameScene");
        loaders.LoadScene("GameScene");
        // No frame runs between the two calls, so the loader must already count as busy when the
        // first one returns.
        loaders.LoadScene("GameScene");
        EXPECT_TRUE(log->contains("[SceneLoad] scene(GameScene) is loading already"));
        // The test never reports for these tasks, so the loader stays busy and the third call
        // below meets a load whose tasks are running.
        ASSERT_TRUE(RunUntil([&] { return loader->started == 2; }));
        loaders.LoadScene("GameScene");
        // Gives a wrongly accepted start time to show itself; the counts below would then exceed
        // one load.
        Frames(20);
        EXPECT_EQ(loader->started, 2);
        EXPECT_EQ(log->count("start load scene: GameScene"), 1u);
        EXPECT_EQ(log->count("Scene loaded: Scenes/GameScene"), 1u);
    }
}

// The loading panel's template is not in the content.
struct SceneLoadsWithoutABar : SceneLoads {
    std::string LoadingUrl() const override { return "NoSuchBar"; }
};

TEST_F(SceneLoadsWithoutABar, ALoadingPanelThatDoesNotLoadEndsTheLoadAndTheNextStartTriesAgain) {
    Loaders({Loader<HandLoad>("GameScene")});
    HandLoad* loader = Get<HandLoad>("GameScene");
    // A loader left busy by the first failure would refuse the second start, so the number of
    // failure lines has to grow with each round.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        loaders.LoadScene("GameScene");
        ASSERT_TRUE(RunUntil([&] { return !loader->isLoading(); }, 2000));
        EXPECT_EQ(log->count("[SceneLoad] scene(GameScene) not loaded: the loading panel did not "
                             "load"),
                  static_cast<std::size_t>(round));
        EXPECT_FALSE(log->contains("is loading already"));
        EXPECT_TRUE(HasRoot("OldWorld"));
        // The tasks wait for the loading panel: without it neither they nor the scene change
        // begin, and OldWorld stays.
        EXPECT_EQ(loader->started, 0);
    }
}

TEST_F(SceneLoads, TheAppHasTheGameAndSampleSceneLoadersWithTheirTasks) {
    // All module classes are offered, most of which are no scene loaders; the collector keeps the
    // two that carry its tag.
    for (const Type& t : Hotfix::ModuleClasses()) loaders.CheckType(t);
    loaders.Init();
    ASSERT_EQ(loaders.m_sceneLoadDic.size(), 2u);
    auto* game = Get<Hotfix::GameSceneLoad>("GameScene");
    auto* sample = Get<Hotfix::SampleSceneLoad>("SampleScene");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(sample, nullptr);
    // The scene's unit plus two tasks here, and plus one task for the sample scene.
    EXPECT_EQ(game->totalProgress(), 3);
    EXPECT_EQ(sample->totalProgress(), 2);
}

}  // namespace
}  // namespace pelumo::logic_test
