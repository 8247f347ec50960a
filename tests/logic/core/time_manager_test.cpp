// The timer service on the simulated clock: each frame advances real time and frame time by the
// same step, and TimeManager::Update runs in the frame's Update phase.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/frame_loop.h"
#include "logic/core/time_manager.h"

namespace {

using Hotfix::Manager::TimeManager;

class TimeManagerTest : public ::testing::Test {
protected:
    explicit TimeManagerTest(double dt = 0.125) : loop(dt) {
        loop.add_hook(pelumo::FramePhase::Update, [this] {
            ++pass;
            tm.Update();
        });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    pelumo::FrameLoop loop;
    TimeManager tm;
    int pass = 0;  // passes run so far
};

TEST_F(TimeManagerTest, KeysCountUpAcrossKinds) {
    EXPECT_EQ(tm.AddDelayAction(1, nullptr), 1);
    EXPECT_EQ(tm.AddLoopStepAction(1, 2, nullptr, nullptr), 2);
    EXPECT_EQ(tm.AddHoldAction(nullptr, 1, nullptr), 3);
    EXPECT_EQ(tm.AddFrameCountAction(1, nullptr), 4);
    EXPECT_EQ(tm.GetCommondKey(), 5);
    EXPECT_EQ(tm.AddDelayAction(0, nullptr), 6);
}

TEST_F(TimeManagerTest, DelayFiresInThePassWhereItsTimeHasCome) {
    std::vector<int> fired;
    tm.AddDelayAction(0, [&] { fired.push_back(pass); });
    tm.AddDelayAction(1.0, [&] { fired.push_back(pass); });
    Frames(1);
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_EQ(tm.CommandCount(), 1u);
    Frames(10);
    EXPECT_EQ(fired, (std::vector<int>{1, 8}));  // 8 * 0.125 = 1.0
    EXPECT_EQ(tm.CommandCount(), 0u);
}

TEST_F(TimeManagerTest, FrameCountFiresInThePassAfterTheCount) {
    std::vector<int> fired;
    tm.AddFrameCountAction(2, [&] { fired.push_back(pass); });
    tm.AddFrameCountAction(0, [&] { fired.push_back(pass); });
    Frames(5);
    EXPECT_EQ(fired, (std::vector<int>{1, 3}));
    EXPECT_EQ(tm.CommandCount(), 0u);
}

TEST_F(TimeManagerTest, LoopCallsAtTheIntervalAndEndsOneFrameAfterItsTotal) {
    std::vector<int> loops, ends;
    tm.AddLoopStepAction(
        1, 3, [&] { loops.push_back(pass); }, [&] { ends.push_back(pass); });
    Frames(40);
    // The interval counts frame time from 0, so the first call needs 1 s of frames; the end
    // needs real time beyond 3 s plus one frame (3.25 s at pass 26), with no loop call then.
    EXPECT_EQ(loops, (std::vector<int>{9, 17, 25}));
    EXPECT_EQ(ends, std::vector<int>{26});
}

class TimeManagerTenthTest : public TimeManagerTest {
protected:
    TimeManagerTenthTest() : TimeManagerTest(0.1) {}
};

TEST_F(TimeManagerTenthTest, LoopRunsAboutOncePerSecondAtATenthOfASecond) {
    std::vector<int> loops, ends;
    tm.AddLoopStepAction(
        1, 3, [&] { loops.push_back(pass); }, [&] { ends.push_back(pass); });
    Frames(50);
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_GE(loops.size(), 2u);
    ASSERT_LE(loops.size(), 3u);
    EXPECT_GE(loops.front(), 10);  // never in the first pass, about a second in
    for (int at : loops) EXPECT_NE(at, ends.front());
    // The end comes in the first pass whose real time exceeds 3 s by more than one frame.
    EXPECT_GT(ends.front() * 0.1, 3.1);
    EXPECT_LE((ends.front() - 1) * 0.1, 3.1 + 1e-9);
}

TEST_F(TimeManagerTest, HoldEndsWhenTheConditionHoldsOrTheTimeIsUp) {
    std::vector<int> ends;
    int asked = 0;
    tm.AddHoldAction([] { return true; }, 3, [&] { ends.push_back(pass); });
    tm.AddHoldAction(
        [&] {
            ++asked;
            return false;
        },
        3, [&] { ends.push_back(pass); });
    Frames(30);
    EXPECT_EQ(ends, (std::vector<int>{1, 24}));  // 24 * 0.125 = 3
    EXPECT_EQ(asked, 23);                        // not asked in the pass where time is up
}

TEST_F(TimeManagerTest, RemovingByKeyStopsACommandWithoutItsCallback) {
    int loops = 0, ends = 0;
    const int key = tm.AddLoopStepAction(
        0.25, 2, [&] { ++loops; }, [&] { ++ends; });
    Frames(5);
    EXPECT_GT(loops, 0);
    EXPECT_TRUE(tm.RemoveDelayAction(key));
    EXPECT_FALSE(tm.RemoveDelayAction(key));
    const int before = loops;
    Frames(30);
    EXPECT_EQ(loops, before);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(tm.RemoveDelayAction(12345));
}

TEST_F(TimeManagerTest, ACallbackRemovingAnotherLiveCommandDuringAPass) {
    // The pass visits from the last command to the first: A, then B, then X.
    std::vector<char> called;
    tm.AddDelayAction(0, [&] { called.push_back('X'); });
    const int b = tm.AddDelayAction(0, [&] { called.push_back('B'); });
    tm.AddDelayAction(0, [&] {
        called.push_back('A');
        EXPECT_TRUE(tm.RemoveDelayAction(b));
    });
    Frames(3);
    EXPECT_EQ(called, (std::vector<char>{'A', 'X'}));
    EXPECT_EQ(tm.CommandCount(), 0u);
    EXPECT_FALSE(tm.RemoveDelayAction(b));
}

TEST_F(TimeManagerTest, ACommandCompletedEarlierInThePassIsNoLongerThere) {
    int first = 0;
    bool removed = true;
    int second = 0;
    tm.AddDelayAction(0, [&] {
        ++second;
        removed = tm.RemoveDelayAction(2);
    });
    const int key = tm.AddDelayAction(0, [&] { ++first; });
    ASSERT_EQ(key, 2);
    Frames(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(removed);
}

TEST_F(TimeManagerTest, ACallbackMayRemoveItsOwnCommand) {
    int calls = 0;
    bool removed = false;
    int key = -1;
    key = tm.AddFrameCountAction(0, [&] {
        ++calls;
        removed = tm.RemoveDelayAction(key);
    });
    tm.AddDelayAction(10, nullptr);
    Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(removed);
    EXPECT_EQ(tm.CommandCount(), 1u);
}

TEST_F(TimeManagerTest, ACommandAddedByACallbackWaitsForTheNextPass) {
    std::vector<int> fired;
    tm.AddDelayAction(0, [&] {
        fired.push_back(pass);
        tm.AddDelayAction(0, [&] { fired.push_back(pass); });
    });
    Frames(1);
    EXPECT_EQ(fired, std::vector<int>{1});
    Frames(1);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

TEST_F(TimeManagerTest, AFailingCallbackCutsThePassAndItsCommandGoesNextPass) {
    int x = 0, failing = 0;
    tm.AddDelayAction(0, [&] { ++x; });
    tm.AddDelayAction(0, [&] {
        ++failing;
        throw std::runtime_error("callback failed");
    });
    EXPECT_THROW(tm.Update(), std::runtime_error);
    EXPECT_EQ(failing, 1);
    EXPECT_EQ(x, 0);  // visited after the failing one: missed this pass
    tm.Update();
    EXPECT_EQ(failing, 1);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(tm.CommandCount(), 0u);
}

TEST_F(TimeManagerTest, EmptyCallbacksAreSkipped) {
    tm.AddDelayAction(0, nullptr);
    tm.AddLoopStepAction(0, 0.25, nullptr, nullptr);
    tm.AddFrameCountAction(0, nullptr);
    EXPECT_NO_THROW(Frames(6));
    EXPECT_EQ(tm.CommandCount(), 0u);
}

}  // namespace
