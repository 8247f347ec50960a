// Single tweens on the simulated clock: exact ends, delays and loops, kills, targets that die,
// graphics, getters and setters, and tweens made from inside callbacks.
#include <vector>

#include "engine/core/log.h"
#include "engine/tween/tween_fixture.h"
#include "engine/ui/image.h"

namespace pelumo {
namespace {

using testing::TweenFixture;

using Tweens = TweenFixture;

// Tweens are made through the manager, which moves them on every frame of the simulated clock, and
// the tests read the target back at chosen times. The returned handle sets options and controls
// the tween, but dropping it does not stop anything. Time counts from the frame in which a tween
// was made, a delay comes once before the first loop, and an ending tween sets its exact end
// value. Ending by itself or by kill(true) calls the completion, while a plain kill, a lost target
// or a destroyed manager does not.
TEST_F(Tweens, ATwoSecondMoveEndsExactlyAtTwoSeconds) {
    SceneObject* box = object();
    double completed_at = -1;
    tweens.anchor_x(*box, 100, 2.0).on_complete([&] { completed_at = now(); });
    run_until(1.0);
    EXPECT_FLOAT_EQ(ax(box), 50.0f);
    // One frame before the end: the value may not have arrived yet, nor the completion have been
    // called.
    run_until(1.98);
    EXPECT_LT(ax(box), 100.0f);
    EXPECT_EQ(completed_at, -1);
    loop.run_frame();
    EXPECT_DOUBLE_EQ(now(), 2.0);
    EXPECT_EQ(ax(box), 100.0f) << "the end value itself, on the frame time reaches 2 s";
    EXPECT_DOUBLE_EQ(completed_at, 2.0);
    EXPECT_EQ(tweens.active_count(), 0u);
}

// The clock already reads 0.5 when the tween is made, so its 2 s end at 2.5. Counting from the
// clock's zero would finish it half a second early.
TEST_F(Tweens, ATweenMadeLaterCountsFromItsOwnFrame) {
    run_until(0.5);
    SceneObject* box = object();
    double completed_at = -1;
    tweens.anchor_y(*box, -40, 2.0).set_ease(Ease::OutQuad).on_complete([&] {
        completed_at = now();
    });
    run_until(2.5);
    EXPECT_DOUBLE_EQ(completed_at, 2.5);
    EXPECT_EQ(box->rect().anchored_position().y, -40.0f);
}

TEST_F(Tweens, DelaysAndLoopsAsATable) {
    struct Case {
        double delay;
        int loops;
        double complete_at;  // a 1 s tween of x from 0 to 100
        double probe;        // a time to look at
        float x_at_probe;
    };
    // At an inner border the value belongs to the next loop: with three loops, x at 2.0 s is 0 and
    // not 100. The delay is not repeated: with delay 1 and two loops, 2.5 s is 1 + 1 + 0.5, the
    // middle of the second loop. The last row puts its border at 0.3 + 1 = 1.3 s.
    const Case cases[] = {
        {0.0, 1, 1.0, 0.5, 50.0f}, {0.5, 1, 1.5, 0.5, 0.0f}, {0.5, 1, 1.5, 1.0, 50.0f},
        {0.0, 3, 3.0, 1.5, 50.0f}, {0.0, 3, 3.0, 2.0, 0.0f}, {1.0, 2, 3.0, 2.5, 50.0f},
        {0.3, 2, 2.3, 1.3, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + " loops " + std::to_string(c.loops));
        // Each row has its own loop and manager, so its clock starts at 0 and the times in the
        // table can be read as they stand.
        FrameLoop lp{kDt};
        Scene sc{&lp};
        TweenManager tw{lp};
        SceneObject* box = sc.create_object("Box");
        double done = -1;
        int loops_heard = 0;
        tw.anchor_x(*box, 100, 1.0)
            .set_delay(c.delay)
            .set_loops(c.loops)
            .on_loop([&] { ++loops_heard; })
            .on_complete([&] { done = lp.time().time; });
        while (lp.time().time < c.probe - kDt / 2) lp.run_frame();
        EXPECT_NEAR(ax(box), c.x_at_probe, 1e-3f) << "at " << c.probe;
        while (lp.time().time < c.complete_at + 0.5) lp.run_frame();
        EXPECT_NEAR(done, c.complete_at, 1e-9);
        // The last loop is counted too, although it ends in the completion and not in a restart.
        EXPECT_EQ(loops_heard, c.loops);
        // Only the final loop keeps the end value; half a second later it is still there.
        EXPECT_EQ(ax(box), 100.0f);
    }
}

TEST_F(Tweens, AnEndlessLoopRestartsFromItsStartValue) {
    SceneObject* box = object({800, 0});
    int loops = 0;
    bool completed = false;
    Tween t = tweens.local_x(*box, -800, 2.0).set_loops(-1).on_loop([&] { ++loops; });
    t.on_complete([&] { completed = true; });
    run_until(1.0);
    EXPECT_FLOAT_EQ(ax(box), 0.0f);
    run_until(2.0);
    EXPECT_EQ(ax(box), 800.0f) << "back at the start, not held at the end";
    EXPECT_EQ(loops, 1);
    run_until(41.0);  // far into the 21st loop
    // Twenty loops of 2 s take 40 s, so at 41 s the tween is half way from 800 to -800. The
    // tolerance allows for the rounding of a long run.
    EXPECT_NEAR(ax(box), 0.0f, 1e-2f);
    EXPECT_EQ(loops, 20);
    EXPECT_TRUE(t.active());
    EXPECT_FALSE(completed);
}

TEST_F(Tweens, AKilledTweenStopsWhereItIsWithoutCompletion) {
    SceneObject* a = object();
    SceneObject* b = object();
    int completions = 0;
    Tween ta = tweens.anchor_x(*a, 100, 2.0).on_complete([&] { ++completions; });
    Tween tb = tweens.anchor_x(*b, 100, 2.0).set_loops(-1).on_complete([&] { ++completions; });
    run_until(1.0);
    ta.kill();
    tb.kill(true);  // jumps to the end of its current loop and completes
    EXPECT_FLOAT_EQ(ax(a), 50.0f);
    EXPECT_EQ(ax(b), 100.0f);
    // This one comes from the second tween, which would otherwise never complete because it loops
    // without end.
    EXPECT_EQ(completions, 1);
    run_until(3.0);
    EXPECT_FLOAT_EQ(ax(a), 50.0f);
    EXPECT_EQ(ax(b), 100.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ta.active());
    EXPECT_FALSE(tb.active());
    ta.kill(true);  // a dead handle ignores everything
    EXPECT_EQ(completions, 1);
}

TEST_F(Tweens, ADestroyedTargetStopsTheTweenQuietly) {
    SceneObject* box = object();
    auto* image = box->add_component<Image>();
    bool completed = false;
    Tween move = tweens.anchor_x(*box, 100, 1.0).on_complete([&] { completed = true; });
    // This tween works on a component, not on the object itself, yet it must stop as well when the
    // object takes its component along.
    Tween fade = tweens.alpha(*image, 0.0f, 1.0).on_complete([&] { completed = true; });
    run_until(0.5);
    box->destroy_immediate();
    run_until(2.0);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(move.active());
    EXPECT_FALSE(fade.active());
    EXPECT_EQ(tweens.active_count(), 0u);
}

TEST_F(Tweens, ALinkedTweenDiesWithItsLink) {
    SceneObject* owner = object();
    float value = 0;
    // A tween made from a getter and a setter has no scene object to watch, so without the link
    // below it would go on after the owner is gone.
    Tween t = tweens.to([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0);
    t.set_link(*owner);
    run_until(0.5);
    owner->destroy();  // at the end of this frame
    loop.run_frame();
    // Read after the frame that removes the owner, because the tween may still move within that
    // frame. From here on the value must not change.
    const float stopped = value;
    run_until(2.0);
    EXPECT_EQ(value, stopped);
    EXPECT_FALSE(t.active());
}

TEST_F(Tweens, ColourAndAlphaOfAGraphic) {
    SceneObject* box = object();
    auto* image = box->add_component<Image>();
    image->set_color({1, 0, 0, 1});
    tweens.color(*image, Color{0, 0, 1, 0.5f}, 1.0);
    run_until(0.5);
    EXPECT_NEAR(image->color().r, 0.5f, 1e-5f);
    EXPECT_NEAR(image->color().b, 0.5f, 1e-5f);
    // Alpha moves together with the colours: half way from 1 to 0.5 is 0.75.
    EXPECT_NEAR(image->alpha(), 0.75f, 1e-5f);
    run_until(1.0);
    EXPECT_EQ(image->color(), (Color{0, 0, 1, 0.5f}));
    // OutBack is at about 1.088 in its middle, which would make alpha 0.5 + 0.5 × 1.088 = 1.044,
    // so the value has to be held at 1. The 25 frames below are its whole 0.5 s.
    tweens.alpha(*image, 1.0f, 0.5).set_ease(Ease::OutBack);  // overshoots, stays in range
    for (int i = 0; i < 25; ++i) {
        loop.run_frame();
        EXPECT_LE(image->alpha(), 1.0f);
        EXPECT_EQ(image->color().b, 1.0f) << "alpha alone";
    }
    EXPECT_EQ(image->alpha(), 1.0f);
}

TEST_F(Tweens, AGetterIsReadWhenTheTweenStarts) {
    Vec2 value{0, 0};
    tweens.to([&] { return value; }, [&](Vec2 v) { value = v; }, Vec2{10, 20}, 1.0).set_delay(0.5);
    value = {4, 4};  // changed after the tween was made, before it starts
    run_until(0.3);
    value = {2, 0};
    run_until(1.0);
    // The start is read at 0.5 s, when the value is (2, 0), so half way gives (2 + 10) / 2 = 6 and
    // (0 + 20) / 2 = 10. Reading it when the tween was made would give an x of 5.
    EXPECT_NEAR(value.x, 6.0f, 1e-4f);
    EXPECT_NEAR(value.y, 10.0f, 1e-4f);
    run_until(1.5);
    EXPECT_EQ(value, (Vec2{10, 20}));
}

TEST_F(Tweens, ACompletionMayStartTheNextTweenAndKillOthers) {
    SceneObject* box = object();
    double second_done = -1;
    Tween other = tweens.anchor_y(*box, 500, 10.0);
    tweens.anchor_x(*box, 100, 1.0).on_complete([&] {
        // The callback changes the manager's tweens while the manager is moving them: it stops one
        // and adds another in the same frame.
        other.kill();
        tweens.anchor_x(*box, 0, 1.0).on_complete([&] { second_done = now(); });
    });
    run_until(3.0);
    // The second tween counts from the frame of the callback, 1.0 s, and not from the next one.
    EXPECT_DOUBLE_EQ(second_done, 2.0);
    EXPECT_EQ(ax(box), 0.0f);
    // The killed tween had run 1 s of its 10 s: 500 / 10.
    EXPECT_FLOAT_EQ(box->rect().anchored_position().y, 50.0f);
}

TEST_F(Tweens, PausedTweensWaitAndDelayedCallsFireOnce) {
    SceneObject* box = object();
    Tween t = tweens.anchor_x(*box, 100, 1.0);
    int calls = 0;
    double called_at = -1;
    tweens.delayed_call(0.6, [&] {
        ++calls;
        called_at = now();
    });
    run_until(0.5);
    t.pause();
    run_until(1.5);
    // A second of pause is not made up for: the tween stays at its middle and has 0.5 s left when
    // played again, which ends it at 2.0 s.
    EXPECT_FLOAT_EQ(ax(box), 50.0f);
    t.play();
    run_until(2.0);
    EXPECT_EQ(ax(box), 100.0f);
    EXPECT_EQ(calls, 1);
    // The delayed call came due during the pause, which holds back that one tween and not the
    // manager.
    EXPECT_DOUBLE_EQ(called_at, 0.6);
}

TEST_F(Tweens, TheManagerKillsEverythingWhenItGoes) {
    SceneObject* box = object();
    bool completed = false;
    // Declared outside the block so that the handle outlives its manager; asking it whether it is
    // active must still work then.
    Tween t;
    {
        TweenManager local{loop};
        EXPECT_EQ(TweenManager::current(), &local);
        t = local.anchor_x(*box, 100, 1.0).on_complete([&] { completed = true; });
        run_until(0.5);
    }
    // The newest manager is the current one, and the older one takes its place again when it goes.
    EXPECT_EQ(TweenManager::current(), &tweens);
    run_until(2.0);
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(completed);
    EXPECT_FLOAT_EQ(ax(box), 50.0f);
}

TEST_F(Tweens, EachRectangleValueMovesOnItsOwnAxisAndSpace) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        Tween (*make)(TweenManager&, SceneObject&);
        Vec2 anchored_end;  // from anchored (10, 20): local (-90, -30) in a 200 x 100 parent
    };
    const Case cases[] = {
        {"anchor_x",
         [](TweenManager& t, SceneObject& o) { return t.anchor_x(o, 50, 1.0); },
         {50, 20}},
        {"anchor_y",
         [](TweenManager& t, SceneObject& o) { return t.anchor_y(o, 50, 1.0); },
         {10, 50}},
        {"local_x",
         [](TweenManager& t, SceneObject& o) { return t.local_x(o, 50, 1.0); },
         {150, 20}},
        {"local_y",
         [](TweenManager& t, SceneObject& o) { return t.local_y(o, 50, 1.0); },
         {10, 100}},
        {"anchor_pos",
         [](TweenManager& t, SceneObject& o) {
             return t.anchor_pos(o, Vec2{1, 2}, 1.0);
         },
         {1, 2}},
        {"local_pos",
         [](TweenManager& t, SceneObject& o) {
             return t.local_pos(o, Vec2{1, 2}, 1.0);
         },
         {101, 52}},
    };
    SceneObject* parent = object();
    parent->rect().set_size_delta({200, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = scene.create_object("Child", parent);
        // The anchors sit in the corner of the parent, at (-100, -50) from its centre, so the two
        // spaces differ by (100, 50). A tween that wrote to the wrong space would miss its end:
        // local_x to 50 has to read as 150 when anchored.
        o->rect().set_anchors({0, 0}, {0, 0});
        o->rect().set_anchored_position({10, 20});
        ASSERT_EQ(o->rect().local_position(), (Vec2{-90, -30}));
        c.make(tweens, *o);
        // 25 frames of 0.02 s are half of the 1 s move, where both axes must be in the middle; an
        // axis that the tween does not own has the same start and end and so stays put.
        frames(25);
        const Vec2 mid = o->rect().anchored_position();
        EXPECT_NEAR(mid.x, (10 + c.anchored_end.x) / 2, 1e-3f);
        EXPECT_NEAR(mid.y, (20 + c.anchored_end.y) / 2, 1e-3f);
        frames(25);
        EXPECT_NEAR(o->rect().anchored_position().x, c.anchored_end.x, 1e-4f);
        EXPECT_NEAR(o->rect().anchored_position().y, c.anchored_end.y, 1e-4f);
    }
}

TEST_F(Tweens, WorldMovesScaleAndRotation) {
    SceneObject* box = object();
    SceneObject* goal = object({300, -200});
    // The world position is taken as a value, so the move has a fixed end and does not follow the
    // goal.
    const Vec2 end = goal->rect().world_position();
    tweens.move(*box, end, 2.0);
    tweens.scale(*box, Vec2{2, 2}, 1.0);
    tweens.rotation(*box, 90.0f, 1.0);
    run_until(1.0);
    // Scale and rotation are finished while the move is only half way, so three tweens of
    // different lengths share one object without disturbing each other.
    EXPECT_FLOAT_EQ(box->rect().scale().x, 2.0f);
    EXPECT_FLOAT_EQ(box->rect().rotation(), 90.0f);
    run_until(2.0);
    EXPECT_NEAR(box->rect().world_position().x, end.x, 1e-3f);
    EXPECT_NEAR(box->rect().world_position().y, end.y, 1e-3f);
}

}  // namespace
}  // namespace pelumo
