// The animation state: completion notices per loop, queued entries that wait for the end of the
// current loop, events once per pass at any step size, clearing that keeps the pose, notices
// that change the state while they are delivered.
#include <gtest/gtest.h>

#include <map>

#include "engine/skeleton/animation_state.h"
#include "skeleton_fixture.h"

namespace pelumo {
namespace {

using testing::TestSprites;

struct AnimationStateTest : ::testing::Test {
    TestSprites sprites;
    std::shared_ptr<const SkeletonData> data = testing::test_skeleton(sprites);
    Skeleton skeleton{data};
    AnimationState state{data};
    std::vector<std::string> completes;
    std::vector<std::string> starts;
    std::vector<std::string> ends;
    std::map<std::string, int> events;

    void SetUp() override {
        state.on_complete.add_listener(
            [this](const TrackEntry& e) { completes.push_back(e.animation_name()); });
        state.on_start.add_listener(
            [this](const TrackEntry& e) { starts.push_back(e.animation_name()); });
        state.on_end.add_listener(
            [this](const TrackEntry& e) { ends.push_back(e.animation_name()); });
        state.on_event.add_listener(
            [this](const TrackEntry&, const EventKey& k) { ++events[k.name()]; });
    }
    // Runs `seconds` in steps of `step` (a divisor of it), applying the pose after each like a
    // frame does.
    void run(double seconds, double step) {
        const int n = static_cast<int>(std::lround(seconds / step));
        EXPECT_NEAR(n * step, seconds, 1e-9);
        for (int i = 0; i < n; ++i) {
            state.update(step);
            state.apply(skeleton);
        }
    }
    std::string playing() const {
        auto e = state.current(0);
        return e ? e->animation_name() : "";
    }
};

TEST_F(AnimationStateTest, ALoopingSecondPlayedForThreeAndAHalfCompletesThreeTimes) {
    for (double step : {0.02, 0.1, 0.35, 1.75, 3.5}) {
        completes.clear();
        state.set_animation(0, "spin", true);
        run(3.5, step);
        EXPECT_EQ(completes.size(), 3u) << "step " << step;
        EXPECT_EQ(state.current(0)->completed_loops(), 3) << "step " << step;
    }
}

TEST_F(AnimationStateTest, ANonLoopingAnimationCompletesOnceAndHoldsItsLastPose) {
    state.set_animation(0, "move", false);
    run(3.5, 0.02);
    EXPECT_EQ(completes, (std::vector<std::string>{"move"}));
    EXPECT_FLOAT_EQ(skeleton.find_bone("arm")->x, 110.0f);  // setup 10 + keyed 100
    EXPECT_EQ(playing(), "move");
}

TEST_F(AnimationStateTest, AQueuedAnimationWaitsForTheEndOfTheCurrentLoop) {
    state.set_animation(0, "spin", true);
    run(1.5, 0.02);  // half way through the second loop
    state.add_animation(0, "stop", true);
    EXPECT_EQ(playing(), "spin");
    run(0.48, 0.02);
    EXPECT_EQ(playing(), "spin") << "must not start before the loop ends";
    run(0.04, 0.02);  // passes t = 2.0
    EXPECT_EQ(playing(), "stop");
    EXPECT_NEAR(state.current(0)->track_time(), 0.02, 1e-6);
    EXPECT_EQ(completes, (std::vector<std::string>{"spin", "spin"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"spin"}));
    EXPECT_EQ(starts, (std::vector<std::string>{"spin", "stop"}));
}

TEST_F(AnimationStateTest, AQueuedAnimationCarriesTheRestOfALongStep) {
    state.set_animation(0, "spin", true);
    state.update(0.3);
    state.add_animation(0, "stop", false);
    state.update(0.9);  // the loop ends at 1.0; 0.2 s of "stop" are played
    state.apply(skeleton);
    EXPECT_EQ(playing(), "stop");
    EXPECT_NEAR(state.current(0)->track_time(), 0.2, 1e-6);
    EXPECT_NEAR(skeleton.find_bone("hand")->scale_x, 1.4f, 1e-4);
    // Only what "spin" drove and "stop" does not goes back to the setup pose.
    EXPECT_FLOAT_EQ(skeleton.find_bone("arm")->rotation, 0.0f);
}

TEST_F(AnimationStateTest, AQueuedAnimationAfterANonLoopingOneStartsAtItsEndPlusTheDelay) {
    state.set_animation(0, "move", false);
    state.add_animation(0, "spin", true, 0.5f);
    run(1.48, 0.02);
    EXPECT_EQ(playing(), "move");
    run(0.04, 0.02);
    EXPECT_EQ(playing(), "spin");
}

TEST_F(AnimationStateTest, EventsFireOncePerPassAtAnyStepSize) {
    // Events at 0, 0.25 and 1.0 of a looping 1 s animation, played for 3.5 s: passes start at
    // 0, 1, 2 and 3 (four "start" and "tick"), and three passes end ("end").
    for (double step : {0.02, 0.25, 0.35, 0.5, 1.75, 3.5}) {
        events.clear();
        state.set_animation(0, "spin", true);
        run(3.5, step);
        EXPECT_EQ(events["start"], 4) << "step " << step;
        EXPECT_EQ(events["tick"], 4) << "step " << step;
        EXPECT_EQ(events["end"], 3) << "step " << step;
    }
}

TEST_F(AnimationStateTest, EventKeysCarryTheirValues) {
    int value = 0;
    state.on_event.add_listener([&](const TrackEntry& e, const EventKey& k) {
        if (k.name() == "tick") {
            value = k.int_value;
            EXPECT_EQ(e.animation_name(), "spin");
        }
    });
    state.set_animation(0, "spin", false);
    state.update(0.3);
    EXPECT_EQ(value, 3);
}

TEST_F(AnimationStateTest, ClearingEveryTrackKeepsThePose) {
    state.set_animation(0, "move", false);
    state.set_animation(1, "stop", true);
    state.update(0.4);
    state.apply(skeleton);
    EXPECT_FLOAT_EQ(skeleton.find_bone("arm")->x, 50.0f);
    state.clear_tracks();
    EXPECT_EQ(state.current(0), nullptr);
    EXPECT_EQ(state.current(1), nullptr);
    EXPECT_FALSE(state.playing());
    EXPECT_EQ(ends.size(), 2u);
    completes.clear();
    run(2.0, 0.02);
    EXPECT_FLOAT_EQ(skeleton.find_bone("arm")->x, 50.0f);
    EXPECT_FLOAT_EQ(skeleton.find_bone("hand")->scale_x, 1.8f);
    EXPECT_TRUE(completes.empty());
}

TEST_F(AnimationStateTest, SettingReplacesAndDropsWhatWasQueued) {
    state.set_animation(0, "spin", true);
    state.add_animation(0, "stop", false);
    state.update(0.5);
    state.set_animation(0, "move", false);
    run(3.0, 0.1);
    EXPECT_EQ(playing(), "move");
    EXPECT_EQ(starts, (std::vector<std::string>{"spin", "move"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"spin"}));
}

TEST_F(AnimationStateTest, ListenersMayPlayAgainFromACompletionNotice) {
    // Like a hint hand that taps three times: each completion plays the animation again.
    int plays = 1;
    state.on_complete.add_listener([&](const TrackEntry&) {
        if (plays < 3) {
            ++plays;
            state.set_animation(0, "stop", false);
        }
    });
    state.set_animation(0, "stop", false);
    run(3.0, 0.02);
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(completes.size(), 3u);
}

TEST_F(AnimationStateTest, UnknownAnimationsAreRefusedAndLeaveTheTrackAlone) {
    auto capture = LogCapture::attach();
    state.set_animation(0, "spin", true);
    EXPECT_EQ(state.set_animation(0, "fly", true), nullptr);
    EXPECT_EQ(state.add_animation(0, "fly", true), nullptr);
    EXPECT_TRUE(capture->contains("no animation \"fly\""));
    EXPECT_EQ(playing(), "spin");
}

TEST_F(AnimationStateTest, TimeScalesSpeedUpTheState) {
    state.time_scale = 2.0f;
    state.set_animation(0, "spin", true)->time_scale = 1.5f;
    run(1.0, 0.02);
    EXPECT_EQ(completes.size(), 3u);
}

TEST_F(AnimationStateTest, AttachmentKeysSwitchPicturesAndAMissingOneShowsNothing) {
    auto capture = LogCapture::attach();
    state.set_animation(0, "grab", true);
    run(0.2, 0.02);
    ASSERT_NE(skeleton.find_slot("glove")->attachment, nullptr);
    EXPECT_EQ(skeleton.find_slot("glove")->attachment->name, "glove");
    run(0.4, 0.02);
    ASSERT_NE(skeleton.find_slot("glove")->attachment, nullptr);
    EXPECT_EQ(skeleton.find_slot("glove")->attachment->name, "fist");
    run(0.2, 0.02);
    EXPECT_EQ(skeleton.find_slot("glove")->attachment, nullptr);
    EXPECT_EQ(capture->count("has no attachment \"missing_picture\""), 1u);
    // The next loop shows the glove again; the missing picture is not logged again.
    run(1.0, 0.02);
    EXPECT_EQ(capture->count("has no attachment \"missing_picture\""), 1u);
    run(0.24, 0.02);
    ASSERT_NE(skeleton.find_slot("glove")->attachment, nullptr);
    // An attachment set by hand stays until a key of the animation changes it.
    skeleton.set_attachment("glove", "fist");
    run(0.1, 0.02);
    EXPECT_EQ(skeleton.find_slot("glove")->attachment->name, "fist");
}

TEST_F(AnimationStateTest, ADelayedFirstEntryWaitsBeforeItStarts) {
    state.add_animation(0, "spin", true, 0.5f);
    run(0.4, 0.02);
    EXPECT_TRUE(starts.empty());
    run(0.2, 0.02);
    EXPECT_EQ(starts, (std::vector<std::string>{"spin"}));
    EXPECT_NEAR(state.current(0)->track_time(), 0.1, 1e-6);
}

}  // namespace
}  // namespace pelumo
