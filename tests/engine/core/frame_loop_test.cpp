/*
 * Steps a FrameLoop by a constant simulated time, so results depend on the number of frames and
 * not on the speed of the machine. Hooks are registered per phase, and run_frame calls them phase
 * by phase, delivering queued completions between polling and the fixed steps. The queue is also
 * tested alone, with several threads posting and the test thread draining.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/frame_loop.h"

namespace pelumo {
namespace {

// The hooks are added in a shuffled order, so the expected sequence can come only from the phases
// and not from registration.
TEST(FrameLoop, PhasesRunInFrameOrder) {
    FrameLoop loop(0.02);
    std::vector<std::string> order;
    loop.add_hook(FramePhase::Draw, [&] { order.push_back("draw"); });
    loop.add_hook(FramePhase::LateUpdate, [&] { order.push_back("late"); });
    loop.add_hook(FramePhase::Update, [&] { order.push_back("update"); });
    loop.add_hook(FramePhase::EndOfFrame, [&] { order.push_back("end"); });
    loop.add_hook(FramePhase::Fixed, [&] { order.push_back("fixed"); });
    loop.add_hook(FramePhase::Poll, [&] {
        order.push_back("poll");
        loop.queue().post([&] { order.push_back("posted"); });
    });
    loop.run_frame();
    // The completion posted while polling is delivered in the same frame, before fixed steps.
    EXPECT_EQ(order, (std::vector<std::string>{"poll", "posted", "fixed", "update", "late", "end",
                                               "draw"}));
}

// Adding 0.02 five hundred times would round at every step; the comparison allows only a few units
// in the last place around 10.0.
TEST(FrameLoop, SimulatedClockIsExact) {
    FrameLoop loop(0.02);
    for (int i = 0; i < 500; ++i) loop.run_frame();
    EXPECT_DOUBLE_EQ(loop.time().time, 10.0);
    EXPECT_DOUBLE_EQ(loop.time().realtime, 10.0);
    EXPECT_DOUBLE_EQ(loop.time().delta, 0.02);
    EXPECT_EQ(loop.time().frame, 500u);
    EXPECT_DOUBLE_EQ(Time::time(), 10.0);
}

TEST(FrameLoop, FixedStepsFollowTheClock) {
    struct Case {
        double dt;
        int frames;
        int fixed_steps;
    };
    // The counts correspond to one fixed step per 0.02 s. Frames of 0.05 s hold two and a half
    // steps each, so the remainder must carry over: 4 frames make 0.2 s and 10 steps.
    const Case cases[] = {{0.02, 10, 10}, {0.04, 10, 20}, {0.01, 10, 5}, {0.05, 4, 10}};
    for (const auto& c : cases) {
        FrameLoop loop(c.dt);
        int steps = 0;
        loop.add_hook(FramePhase::Fixed, [&] { ++steps; });
        for (int i = 0; i < c.frames; ++i) loop.run_frame();
        EXPECT_EQ(steps, c.fixed_steps) << "dt " << c.dt;
    }
}

TEST(FrameLoop, HookAddedOrRemovedDuringAPhase) {
    FrameLoop loop(0.02);
    int late_added_runs = 0;
    int self_removing_runs = 0;
    // Captured by reference, since the id is known only once add_hook has returned.
    FrameLoop::HookId self = 0;
    self = loop.add_hook(FramePhase::Update, [&] {
        ++self_removing_runs;
        loop.remove_hook(self);
        loop.add_hook(FramePhase::Update, [&] { ++late_added_runs; });
    });
    loop.run_frame();
    EXPECT_EQ(late_added_runs, 0);
    loop.run_frame();
    EXPECT_EQ(self_removing_runs, 1);
    EXPECT_EQ(late_added_runs, 1);
}

// Callbacks run inside drain on this thread, so `got` needs no lock. Joining first makes the count
// exact: 4 workers times 50 posts.
TEST(MainThreadQueue, DeliversInPostingOrderAndDefersWhatADrainPosts) {
    MainThreadQueue q;
    std::vector<int> got;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&q, &got, t] {
            for (int i = 0; i < 50; ++i) q.post([&got, t, i] { got.push_back(t * 1000 + i); });
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(q.drain(), 200u);
    // Each worker's own completions arrive in its posting order.
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (int v : got) {
            // Dividing by 1000 recovers the worker: 2007 is item 7 of worker 2. Order between
            // different workers is left open.
            if (v / 1000 != t) continue;
            EXPECT_GT(v, last);
            last = v;
        }
    }
    bool second = false;
    // The inner post happens during a drain and waits for the next one, so a callback that keeps
    // reposting itself cannot hold a drain forever.
    q.post([&] { q.post([&] { second = true; }); });
    q.drain();
    EXPECT_FALSE(second);
    q.drain();
    EXPECT_TRUE(second);
}

// Quit is requested in the third update and no fourth frame may follow. The direct call after
// run() must not bring the quit hooks to a second run.
TEST(FrameLoop, QuitRunsQuitHooksOnce) {
    FrameLoop loop(0.02);
    int quits = 0;
    int frames = 0;
    loop.add_hook(FramePhase::Quit, [&] { ++quits; });
    loop.add_hook(FramePhase::Update, [&] {
        if (++frames == 3) loop.request_quit();
    });
    loop.run();
    loop.run_quit_hooks();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace pelumo
