// The touch feedback of PlayerInputManager, on the engine's real input path: the pointer is fed
// to pelumo::Input, the event system applies it each frame, and the manager's Update runs in the
// frame's Update phase. The top panel is a double that records where it showed the effect.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/input/event_system.h"
#include "engine/scene/scene.h"
#include "logic/ui/player_input_manager.h"

namespace {

using Hotfix::Manager::PlayerInputManager;

struct RecordingPanel : Hotfix::UI::IClickFeedback {
    std::vector<pelumo::Vec2> shown;
    void ShowClickPos(pelumo::Vec2 p) override { shown.push_back(p); }
};

struct InputWithPanel : PlayerInputManager {
    RecordingPanel* panel = nullptr;
    Hotfix::UI::IClickFeedback* GetTopPanel() const override { return panel; }
};

class PlayerInputTest : public ::testing::Test {
protected:
    PlayerInputTest() {
        manager.panel = &panel;
        loop.add_hook(pelumo::FramePhase::Update, [this] { manager.Update(); });
    }
    // Down in one frame, up in the next, at the same place.
    void Tap(pelumo::Vec2 p) {
        input.pointer_down(p);
        loop.run_frame();
        input.pointer_up(p);
        loop.run_frame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    pelumo::FrameLoop loop{0.125};
    pelumo::Scene scene{&loop};
    pelumo::Input input;
    pelumo::EventSystem events{scene, input, &loop};
    RecordingPanel panel;
    InputWithPanel manager;
};

TEST_F(PlayerInputTest, AStillTapShowsTheEffectWhereItWasReleased) {
    Tap({300, 200});
    ASSERT_EQ(panel.shown.size(), 1u);
    EXPECT_EQ(panel.shown[0].x, 300.0f);
    EXPECT_EQ(panel.shown[0].y, 200.0f);
    EXPECT_TRUE(manager.bfastLock);
    EXPECT_DOUBLE_EQ(manager.lockframe, 0.25);
}

TEST_F(PlayerInputTest, TwoReleasesWithinThreeTenthsShowOneEffect) {
    Tap({10, 10});  // released at 0.25 s
    Tap({20, 20});  // released at 0.5 s: still locked
    EXPECT_EQ(panel.shown.size(), 1u);
    Frames(1);  // 0.625 s: the lock ends, nothing else happens in that frame
    EXPECT_FALSE(manager.bfastLock);
    Tap({30, 30});
    ASSERT_EQ(panel.shown.size(), 2u);
    EXPECT_EQ(panel.shown[1].x, 30.0f);
}

TEST_F(PlayerInputTest, ATouchMovedInItsReleaseFrameShowsNothing) {
    input.pointer_down({100, 100});
    loop.run_frame();
    input.pointer_move({160, 100});
    loop.run_frame();
    input.pointer_up({220, 100});
    loop.run_frame();
    EXPECT_TRUE(panel.shown.empty());
    EXPECT_FALSE(manager.bfastLock);
}

TEST_F(PlayerInputTest, WithoutATopPanelTheLockIsStillSet) {
    manager.panel = nullptr;
    Tap({5, 5});
    EXPECT_TRUE(manager.bfastLock);
    EXPECT_DOUBLE_EQ(manager.lockframe, 0.0);
}

TEST(PlayerInputWithoutTouchTest, NothingHappensWithoutAnInputDevice) {
    pelumo::FrameLoop loop{0.125};
    InputWithPanel manager;
    RecordingPanel panel;
    manager.panel = &panel;
    ASSERT_EQ(pelumo::EventSystem::current(), nullptr);
    for (int i = 0; i < 5; ++i) {
        loop.run_frame();
        manager.Update();
    }
    EXPECT_TRUE(panel.shown.empty());
    EXPECT_FALSE(manager.bfastLock);
}

}  // namespace
