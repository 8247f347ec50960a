// The transition curtain and the tutorial overlay on their content templates and the sample
// skeletons, on the simulated clock: the curtain draw, closing and opening on one curtain, the
// curtain sounds, the hint hand's taps and pauses, pooled tap bursts, and the touch feedback
// reaching the bursts.
#include <algorithm>
#include <map>

#include "engine/assets/asset_system.h"
#include "engine/render/display.h"
#include "engine/render/graphics_driver_leaks.h"
#include "logic/ui/player_input_manager.h"
#include "logic/ui/transition_panel.h"
#include "logic/ui/tutorial_panel.h"
#include "logic/ui/ui_helper.h"
#include "logic/ui/ui_panel_manager.h"
#include "overlay_fixture.h"

namespace {

using Hotfix::UI::SpineView;
using Hotfix::UI::TransitionPanel;
using Hotfix::UI::TutorialPanel;

// Sets up one transition panel on its content template, with its sounds recorded in the order they
// are played. The panel is held by a shared pointer because one test also puts it into the panel
// manager's table, which is where UIHelper finds it.
class TransitionTest : public overlays::OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        // The sound hook is set before Attach calls Init, so a sound played during initialisation
        // would be recorded too.
        panel->playUISound = [this](const std::string& s) { sounds.push_back(s); };
        Attach(*panel, "TransitionPanel");
    }
    void TearDown() override {
        // The panel manager is a singleton that outlives the test, so its table is emptied here;
        // otherwise the next test would find this test's panel in it.
        Hotfix::Manager::UIPanelManager::instance()->m_UIPanelDic.clear();
        OverlayFixture::TearDown();
    }
    // The animation playing on a curtain ("" when none).
    static std::string Playing(SpineView* curtain) {
        // Reads track 0 alone. A curtain without an animation state counts as playing nothing.
        auto* state = curtain->GetSkeleton()->state();
        auto entry = state ? state->current(0) : nullptr;
        return entry ? entry->animation_name() : "";
    }
    std::shared_ptr<TransitionPanel> panel = std::make_shared<TransitionPanel>("TransitionPanel");
};

TEST_F(TransitionTest, StartsHiddenWithBothCurtainsAndTheLoadingPiecesOff) {
    for (const char* child : {"Black", "Loading1", "Loading2", "trans1", "trans2"})
        EXPECT_FALSE(panel->FindObject(child)->active_self()) << child;
}

TEST_F(TransitionTest, SixClosingsInTenDrawTheCloudsAndFourTheStage) {
    // With a fixed seed the share can be checked within a narrow band: 0.6 plus or minus 0.03 of
    // 4000 draws accepts 2280 to 2520 cloud closings. The standard deviation is about 0.008, so
    // the band is nearly four of them wide on either side.
    panel->SeedDraw(20261222);
    const int n = 4000;
    int clouds = 0;
    for (int i = 0; i < n; ++i) {
        panel->CloseAction();
        const bool second = panel->randNum < TransitionPanel::kCurtain2Draws;
        ASSERT_GE(panel->randNum, 0);
        ASSERT_LE(panel->randNum, 9);
        // No opening comes between the closings, so each draw must also hide the curtain left by
        // the previous one. No frame runs either: visibility and animation have to be right as
        // soon as CloseAction returns.
        EXPECT_EQ(panel->trans2()->isVisible(), second);
        EXPECT_EQ(panel->trans1()->isVisible(), !second);
        EXPECT_EQ(Playing(second ? panel->trans2() : panel->trans1()), second ? "qian" : "close");
        clouds += second;
    }
    EXPECT_NEAR(static_cast<double>(clouds) / n, 0.6, 0.03);
}

TEST_F(TransitionTest, EveryOpeningPlaysOnTheCurtainOfItsClosing) {
    std::map<std::string, int> curtains;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        panel->SeedDraw(seed);
        sounds.clear();
        int closed = 0, opened = 0;
        panel->StartClose([&] { ++closed; });
        EXPECT_TRUE(panel->isVisible());
        ASSERT_TRUE(RunUntil([&] { return closed > 0; }));
        SpineView* curtain = panel->currentCurtain();
        const bool second = curtain == panel->trans2();
        EXPECT_EQ(sounds, std::vector<std::string>{"transOut"});
        EXPECT_TRUE(panel->isVisible()) << "the closed curtain stays over the screen";

        // The panel is not in the manager's table in this test, so TryEndTrans has no curtain to
        // open and calls back immediately. That makes opened 1, which is why the wait for the real
        // opening below looks for more than 1.
        Hotfix::UI::UIHelper::TryEndTrans([&] { ++opened; });  // not in the table: at once
        EXPECT_EQ(opened, 1);
        panel->StartOpen([&] { ++opened; });
        // The opening has to match the curtain that closed: "qian" is followed by "hou" on trans2,
        // and "close" by "open" on trans1.
        EXPECT_EQ(Playing(curtain), second ? "hou" : "open");
        EXPECT_FALSE((second ? panel->trans1() : panel->trans2())->isVisible());
        ASSERT_TRUE(RunUntil([&] { return opened > 1; }));
        EXPECT_EQ(sounds, (std::vector<std::string>{"transOut", "transIn"}));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(closed, 1);
        ++curtains[second ? "clouds" : "stage"];
    }
    EXPECT_EQ(curtains.size(), 2u) << "both curtains were drawn over these seeds";
}

TEST_F(TransitionTest, OpeningWhileClosingReplacesTheClosingAndSkipsItsCallback) {
    int closed = 0, opened = 0;
    panel->StartClose([&] { ++closed; });
    // At 0.02 seconds a frame this is five frames, which leaves the closing still under way when
    // the opening starts.
    Seconds(0.1);
    panel->StartOpen([&] { ++opened; });
    ASSERT_TRUE(RunUntil([&] { return opened > 0; }));
    // The extra 100 frames give a leftover closing callback time to fire, so the zero below means
    // it was dropped and not just late.
    Seconds(2);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(opened, 1);
}

TEST_F(TransitionTest, ASecondCloseBeforeTheFirstEndsRunsOnlyTheNewerCallback) {
    int first = 0, second = 0;
    panel->StartClose([&] { ++first; });
    Seconds(0.1);
    panel->StartClose([&] { ++second; });
    ASSERT_TRUE(RunUntil([&] { return second > 0; }));
    // The wait goes on well past the second callback, so a first callback that was merely delayed
    // would be counted.
    Seconds(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(TransitionTest, TheFrontDoorClosesAndOpensTheLoadedCurtain) {
    // With the panel in the table, TransStart and TryEndTrans act on this curtain. The opening is
    // requested from inside the closing's callback, so the panel must accept a new transition
    // while it is still reporting the last one.
    Hotfix::Manager::UIPanelManager::instance()->m_UIPanelDic["TransitionPanel"] = panel;
    int closed = 0, opened = 0;
    Hotfix::UI::UIHelper::TransStart([&] {
        ++closed;
        // The screens are swapped here, and the curtain opens on the new one.
        Hotfix::UI::UIHelper::TryEndTrans([&] { ++opened; });
    });
    ASSERT_TRUE(RunUntil([&] { return opened > 0; }));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(panel->isVisible());
    Hotfix::UI::UIHelper::TryEndTrans([&] { ++opened; });
    EXPECT_EQ(opened, 2) << "a hidden curtain calls back at once";
}

// Places two objects far apart, 800 units horizontally, so that a hand at the wrong one is easy to
// tell. Its tap field is the length in seconds of the hand's "idle3" animation; waits are given in
// multiples of it, so they follow the content if that animation changes.
class TutorialTest : public overlays::OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        panel->playUISound = [this](const std::string& s) { sounds.push_back(s); };
        Attach(*panel, "Tutorial");
        target = scene.create_object("Target", canvas);
        target->rect().set_anchored_position({300, -200});
        other = scene.create_object("Other", canvas);
        other->rect().set_anchored_position({-500, 100});
        auto data = pelumo::SkeletonLibrary::global().find("tip_hand");
        tap = data->find_animation("idle3")->duration();
    }
    int Taps() const {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), "handclick"));
    }
    bool HandShown() const { return panel->HandTf()->active_self(); }

    std::unique_ptr<TutorialPanel> panel = std::make_unique<TutorialPanel>("Tutorial");
    pelumo::SceneObject* target = nullptr;
    pelumo::SceneObject* other = nullptr;
    double tap = 0;
};

TEST_F(TutorialTest, TheHandTapsThreeTimesPausesTenSecondsAndTapsAgain) {
    // The first check falls about 0.1 seconds after the hand appears and expects exactly one tap,
    // which holds only if a tap lasts longer than that.
    ASSERT_GT(tap, 0.1);
    EXPECT_FALSE(HandShown());
    EXPECT_FALSE(panel->OriginClickTf()->active_self());
    panel->PlayTipHandAtUIPos(target, 3);
    Seconds(2.9);
    EXPECT_FALSE(HandShown());
    Seconds(0.2);
    ASSERT_TRUE(HandShown());
    const pelumo::Vec2 at = panel->HandTf()->rect().world_position();
    const pelumo::Vec2 want = target->rect().world_position();
    EXPECT_NEAR(at.x, want.x, 0.01);
    EXPECT_NEAR(at.y, want.y, 0.01);
    EXPECT_EQ(Taps(), 1);
    // The hand appeared at 3 seconds and the clock stands at about 3.1, so this wait ends 0.1
    // seconds after the third tap. Another 9.8 seconds reach 9.9 of the ten-second pause, and 0.3
    // more pass its end.
    Seconds(3 * tap);
    EXPECT_EQ(Taps(), 3);
    EXPECT_FALSE(HandShown()) << "after three taps the hand rests";
    EXPECT_EQ(panel->cachePlayTimes, 0);
    // A key of zero or more means that the timer for the next round is pending; StopPlayTipHand
    // sets it back to -1.
    EXPECT_GE(panel->cacheDelaykey, 0);
    Seconds(9.8);
    EXPECT_EQ(Taps(), 3);
    EXPECT_FALSE(HandShown());
    Seconds(0.3);
    EXPECT_TRUE(HandShown());
    EXPECT_EQ(Taps(), 4);
    Seconds(3 * tap);
    EXPECT_EQ(Taps(), 6);

    panel->StopPlayTipHand();
    // Fifteen seconds outlast the ten-second pause, so a round that survived the stop would be
    // heard.
    Seconds(15);
    EXPECT_EQ(Taps(), 6);
    EXPECT_FALSE(HandShown());
    EXPECT_EQ(panel->cacheDelaykey, -1);
}

TEST_F(TutorialTest, ASecondRequestCancelsTheFirstAndShowsOneHandAtItsTarget) {
    panel->PlayTipHandAtUIPos(other, 3);
    Seconds(1);
    panel->PlayTipHandAtUIPos(target, 3);
    // The clock is now at 3.5 seconds. The first request would have shown the hand at 3; the
    // second, made at 1, is due at 4 and is checked at 4.1.
    Seconds(2.5);
    EXPECT_FALSE(HandShown()) << "the first timer was cancelled";
    Seconds(0.6);
    ASSERT_TRUE(HandShown());
    EXPECT_NEAR(panel->HandTf()->rect().world_position().x, target->rect().world_position().x,
                0.01);
    Seconds(3 * tap);
    EXPECT_EQ(Taps(), 3);
}

TEST_F(TutorialTest, BurstsArePooledAndReusedInOrder) {
    panel->ShowClickPos({100, 100});
    // Two frames are too short for a burst to finish, so the second tap finds none free and a new
    // one is made. The cacheClickTfs list holds free bursts, hence it is empty while both play.
    Seconds(0.04);
    panel->ShowClickPos({900, 500});
    EXPECT_EQ(panel->BurstCount(), 2u) << "the first burst still plays";
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "clicksound"), 2);
    EXPECT_TRUE(panel->cacheClickTfs().empty());
    Seconds(3);
    ASSERT_EQ(panel->cacheClickTfs().size(), 2u);
    SpineView* first = panel->cacheClickTfs()[0];
    EXPECT_NE(first, panel->cacheClickTfs()[1]);
    EXPECT_FALSE(first->isVisible());
    // The first burst was placed where the first tap ended.
    const pelumo::Vec2 at = first->transform()->rect().world_position();
    EXPECT_NEAR(at.x, 100, 0.01);
    EXPECT_NEAR(at.y, 100, 0.01);

    // The third tap takes the burst at the front of the free list instead of making another. Once
    // it ends the list must hold two entries again; three would mean that one burst had been
    // returned twice.
    panel->ShowClickPos({400, 300});
    EXPECT_EQ(panel->BurstCount(), 2u);
    ASSERT_EQ(panel->cacheClickTfs().size(), 1u);
    EXPECT_NE(panel->cacheClickTfs()[0], first) << "the first free burst was taken";
    EXPECT_TRUE(first->isVisible());
    Seconds(3);
    EXPECT_EQ(panel->cacheClickTfs().size(), 2u) << "each burst is given back once";
}

TEST_F(TutorialTest, APointThePanelCannotMapShowsNothing) {
    // A zero scale cannot be inverted, so no local position exists for the point. Neither a burst
    // nor a sound may come of it.
    panel->transform()->rect().set_scale({0, 0});
    panel->ShowClickPos({100, 100});
    EXPECT_EQ(panel->BurstCount(), 0u);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(TutorialTest, AStillTapReachesTheTopPanelsBurst) {
    // The manager's topPanel is given a shared pointer, so ownership moves out of the fixture.
    // From here on panel is null and the test must use shared.
    auto shared = std::shared_ptr<TutorialPanel>(std::move(panel));
    Hotfix::Manager::UIPanelManager::instance()->topPanel = shared;
    loop.add_hook(pelumo::FramePhase::Update,
                  [] { Hotfix::Manager::PlayerInputManager::instance()->Update(); });
    input.pointer_down({700, 400});
    loop.run_frame();
    input.pointer_up({700, 400});
    loop.run_frame();
    // The singleton outlives this test, so it has to let go of the panel before the fixture is
    // torn down.
    Hotfix::Manager::UIPanelManager::instance()->topPanel.reset();
    EXPECT_EQ(shared->BurstCount(), 1u);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "clicksound"), 1);
}

}  // namespace

// The hint hand drawn headless over its target, kept as a picture with the test output.
TEST_F(TutorialTest, TheHandIsDrawnOverItsTarget) {
    auto display = pelumo::Display::open(pelumo::WindowOptions{.headless = true}, loop, &input);
    ASSERT_NE(display, nullptr);
    pelumo::keep_graphics_drivers_loaded();
    // The hand with its pictures, as the built-in pack ships it.
    pelumo::AssetSystemConfig config;
    config.builtin_dir = std::filesystem::path(PELUMO_BINARY_DIR) / "builtin-content";
    pelumo::AssetSystem assets(config, loop.queue());
    auto hand = assets.find_object<const pelumo::SkeletonData>("tip_hand");
    ASSERT_NE(hand, nullptr);
    auto* graphic = panel->HandTf()->get_component_in_children<pelumo::SkeletonGraphic>(true);
    ASSERT_NE(graphic, nullptr);
    // The skeleton data is swapped before the first capture, so that the two pictures differ by
    // the hand's appearance and not by the swap.
    graphic->set_skeleton_data(hand);
    const auto before = display->capture(nullptr, 1920, 1080);
    panel->PlayTipHandAtUIPos(target, 3);
    // The hand is due after 3 seconds, so the second capture falls 0.2 seconds into its first tap.
    Seconds(3.2);
    ASSERT_TRUE(HandShown());
    const auto after = display->capture(nullptr, 1920, 1080);
    ASSERT_TRUE(before && after);
    // The hand's pixels change around its target and nowhere near the other object.
    auto changed_near = [&](pelumo::Vec2 p) {
        // Samples every fourth pixel in a square reaching 120 pixels to each side of the point: 61
        // by 61, or 3721 samples. More than 50 must differ at the target, while a single
        // difference near the other object fails the test.
        int changed = 0;
        for (int y = static_cast<int>(p.y) - 120; y <= static_cast<int>(p.y) + 120; y += 4) {
            for (int x = static_cast<int>(p.x) - 120; x <= static_cast<int>(p.x) + 120; x += 4) {
                if (!(before->pixel(x, y) == after->pixel(x, y)))
                    ++changed;
            }
        }
        return changed;
    };
    EXPECT_GT(changed_near(target->rect().world_position()), 50);
    EXPECT_EQ(changed_near(other->rect().world_position()), 0);
    const auto dir = std::filesystem::path(PELUMO_BINARY_DIR) / "test-output" / "overlays";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(display->screenshot((dir / "tutorial-hand.png").string()));
}
