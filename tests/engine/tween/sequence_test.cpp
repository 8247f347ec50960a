// Sequences: placement (append, join, insert, intervals, callbacks), endless loops that restart
// from the start values, kills, and building rules.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/tween/tween_fixture.h"

namespace pelumo {
namespace {

using testing::TweenFixture;

using Sequences = TweenFixture;

// Child tweens, gaps and callbacks are placed on the timeline of a sequence, and the frame loop
// then moves the whole of it. Append puts a child at the current end and join starts it together
// with the one before. A child reads its start value when its turn comes, so later moves continue
// from where earlier ones ended. Building has to be finished before the first frame that moves the
// sequence; after that, only control calls such as kill have an effect.
TEST_F(Sequences, PlacesTweensIntervalsAndCallbacksOnOneTimeline) {
    SceneObject* box = object();
    std::vector<std::string> heard;
    auto note = [&](std::string what) {
        // The label is captured by value because the parameter is gone by the time the callback
        // runs. Times are rounded to hundredths, so 1.7 s reads as 170.
        return [&, what] { heard.push_back(what + "@" + std::to_string(int(now() * 100 + 0.5))); };
    };
    Sequence s = tweens.sequence();
    s.append(tweens.anchor_x(*box, 100, 1.0))        // 0..1
        .join(tweens.anchor_y(*box, 50, 0.5))        // 0..0.5
        .append_interval(0.5)                        // 1..1.5
        .append_callback(note("mid"))                // 1.5
        .append(tweens.anchor_x(*box, 0, 1.0))       // 1.5..2.5, starts from 100
        .insert(2.0, tweens.anchor_y(*box, 0, 0.5))  // 2..2.5
        .prepend_interval(0.2);                      // everything 0.2 later
    s.on_complete(note("done"));
    EXPECT_DOUBLE_EQ(s.duration(), 2.7);
    // With the shift of 0.2, x runs from 0.2 to 1.2 and is half way, while y ran from 0.2 to 0.7
    // and has just arrived.
    run_until(0.7);
    EXPECT_FLOAT_EQ(ax(box), 50.0f);
    EXPECT_FLOAT_EQ(box->rect().anchored_position().y, 50.0f);
    run_until(1.7);
    EXPECT_EQ(ax(box), 100.0f);
    // The second x move runs from 1.7 to 2.7, so it is half way back from 100.
    run_until(2.2);
    EXPECT_FLOAT_EQ(ax(box), 50.0f);
    EXPECT_EQ(box->rect().anchored_position().y, 50.0f) << "the inserted tween starts at 2.2";
    run_until(3.0);
    EXPECT_EQ(ax(box), 0.0f);
    EXPECT_EQ(box->rect().anchored_position().y, 0.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"mid@170", "done@270"}));
}

TEST_F(Sequences, ALongFrameRunsChildrenInOrder) {
    // One frame covering both moves: the second still starts from the first one's end.
    FrameLoop slow{0.75};
    Scene sc{&slow};
    TweenManager tw{slow};
    SceneObject* box = sc.create_object("Box");
    Sequence s = tw.sequence();
    s.append(tw.anchor_x(*box, 100, 0.5)).append(tw.anchor_x(*box, 200, 0.5));
    slow.run_frame();  // made at time 0: this frame moves it by 0.75 s
    // The frame of 0.75 s finishes the first move and leaves 0.25 s, half of the second: 100 + 100
    // / 2. Had the second read its start when it was made, at 0, it would stand at 100.
    EXPECT_FLOAT_EQ(ax(box), 150.0f);
    slow.run_frame();
    EXPECT_EQ(ax(box), 200.0f);
    EXPECT_FALSE(s.active());
}

TEST_F(Sequences, AnEndlessDelayedLoopRestartsFromItsStartValue) {
    // The duck of the hall: placed at 800, then a 50 s run to -800 after 3 s, without end.
    SceneObject* duck = object({800, 0});
    Sequence s = tweens.sequence();
    s.append(tweens.local_x(*duck, -800, 50.0));
    // The delay belongs to the sequence, not to the child, so it is waited out once: the runs
    // start at 3 and 53 s, and their middles fall at 28 and 78 s.
    s.set_delay(3.0).set_loops(-1);
    int loops = 0;
    s.on_loop([&] { ++loops; });
    run_until(3.0);
    EXPECT_EQ(ax(duck), 800.0f);
    run_until(28.0);
    EXPECT_NEAR(ax(duck), 0.0f, 1e-2f);
    run_until(53.0);
    EXPECT_EQ(ax(duck), 800.0f) << "each run starts again at 800";
    EXPECT_EQ(loops, 1);
    run_until(78.0);
    EXPECT_NEAR(ax(duck), 0.0f, 1e-2f) << "no second delay between runs";
    EXPECT_TRUE(s.active());
}

TEST_F(Sequences, EachLoopFiresItsCallbacksAgain) {
    SceneObject* box = object();
    int ticks = 0;
    Sequence s = tweens.sequence();
    // A loop lasts 0.125 s, which is no whole number of 0.02 s frames, so the first loop ends
    // inside a frame. The ticks are due at 0.025, 0.15, 0.275 and 0.4 s, and none may be lost or
    // doubled at a border.
    s.append_interval(0.025).append_callback([&] { ++ticks; });
    s.append(tweens.anchor_x(*box, 10, 0.1));
    s.set_loops(4);
    bool done = false;
    s.on_complete([&] { done = true; });
    run_until(0.5);
    EXPECT_EQ(ticks, 4);
    EXPECT_TRUE(done);
    EXPECT_EQ(ax(box), 10.0f);
}

TEST_F(Sequences, AKilledSequenceStopsWhereItIsAndCallsNothing) {
    SceneObject* box = object();
    int calls = 0;
    Sequence s = tweens.sequence();
    s.append(tweens.anchor_x(*box, 100, 2.0)).append_callback([&] { ++calls; });
    s.on_complete([&] { ++calls; });
    run_until(1.0);
    // A plain kill leaves the value of the last frame: half of the 2 s move, so 50. Neither the
    // callback placed at 2 s nor the completion is called.
    s.kill();
    const float x = ax(box);
    EXPECT_FLOAT_EQ(x, 50.0f);
    run_until(4.0);
    EXPECT_EQ(ax(box), x);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(s.active());
}

TEST_F(Sequences, KillingWithCompletionRunsTheRestAtOnce) {
    SceneObject* box = object();
    std::vector<int> order;
    Sequence s = tweens.sequence();
    s.append(tweens.anchor_x(*box, 100, 2.0)).append_callback([&] { order.push_back(1); });
    s.append(tweens.anchor_y(*box, 30, 1.0));
    s.on_complete([&] { order.push_back(2); });
    run_until(0.5);
    // Only 0.5 s of 3 s have run. The rest is carried out in timeline order inside this call: x to
    // its end, the callback, y to its end, then the completion.
    s.kill(true);
    EXPECT_EQ(ax(box), 100.0f);
    EXPECT_EQ(box->rect().anchored_position().y, 30.0f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(Sequences, ACallbackMayKillItsOwnSequence) {
    SceneObject* box = object();
    Sequence s = tweens.sequence();
    bool completed = false;
    s.append(tweens.anchor_x(*box, 100, 1.0))
        .append_callback([&] { s.kill(); })
        .append(tweens.anchor_x(*box, 0, 1.0));
    s.on_complete([&] { completed = true; });
    run_until(3.0);
    EXPECT_EQ(ax(box), 100.0f);
    EXPECT_FALSE(completed);
}

TEST_F(Sequences, ASequenceWhoseTargetsAreAllGoneStops) {
    SceneObject* a = object();
    SceneObject* b = object();
    Sequence s = tweens.sequence();
    s.append(tweens.anchor_x(*a, 100, 1.0)).join(tweens.anchor_x(*b, 100, 1.0)).set_loops(-1);
    run_until(0.5);
    a->destroy_immediate();
    run_until(1.5);
    EXPECT_TRUE(s.active()) << "one target is left";
    // The loop lasts 1 s, so at 1.5 s the surviving target is half way through the second one.
    EXPECT_FLOAT_EQ(ax(b), 50.0f);
    b->destroy_immediate();
    // The missing target is noticed when the sequence is next moved, so one frame has to run
    // before the handle turns inactive.
    loop.run_frame();
    EXPECT_FALSE(s.active());
}

TEST_F(Sequences, ItsShapeIsFixedOnceItMoves) {
    auto log = LogCapture::attach();
    SceneObject* box = object();
    Sequence s = tweens.sequence();
    Tween early = tweens.anchor_x(*box, 100, 1.0);
    s.append(early);
    s.append(early);  // already in the sequence
    EXPECT_TRUE(log->contains("already running or in a sequence"));
    // A child cannot be stopped alone, since that would leave a hole in the timeline; the call is
    // refused and the tween stays active.
    early.kill();
    EXPECT_TRUE(log->contains("stopped through its sequence"));
    EXPECT_TRUE(early.active());
    s.append(s);
    EXPECT_TRUE(log->contains("into itself"));
    Tween running = tweens.anchor_y(*box, 100, 1.0);
    // This frame starts both the sequence and the free tween, after which the first accepts no
    // more children and the second can no longer become one.
    loop.run_frame();
    s.append(tweens.anchor_x(*box, 0, 1.0));
    EXPECT_TRUE(log->contains("already started"));
    Sequence other = tweens.sequence();
    other.append(running);
    EXPECT_TRUE(log->contains("already running"));
    // The refused additions left no trace: only the first 1 s child counts.
    EXPECT_DOUBLE_EQ(s.duration(), 1.0);
}

TEST_F(Sequences, NestedSequencesRunAsOneChild) {
    SceneObject* box = object();
    Sequence inner = tweens.sequence();
    inner.append(tweens.anchor_x(*box, 10, 0.5)).append(tweens.anchor_x(*box, 20, 0.5));
    inner.set_loops(2);  // 2 s in all
    Sequence outer = tweens.sequence();
    outer.append(inner).append(tweens.anchor_x(*box, 100, 1.0));
    EXPECT_DOUBLE_EQ(outer.duration(), 3.0);
    run_until(1.5);
    // At 1.5 s the inner sequence is 0.5 s into its second loop, where its first move has just
    // reached 10.
    EXPECT_FLOAT_EQ(ax(box), 10.0f) << "the second loop of the inner one restarted at 0";
    run_until(2.5);
    // The outer move starts from 20, where the inner sequence ended, so its middle is 20 + 80 / 2.
    EXPECT_FLOAT_EQ(ax(box), 60.0f);
    run_until(3.0);
    EXPECT_EQ(ax(box), 100.0f);
}

}  // namespace
}  // namespace pelumo
