/*
 * Runs coroutines on a FrameLoop with simulated time and records when they resume. Starting a
 * routine runs it up to its first wait; after that, run_frame resumes it once the wait is over.
 * The coroutine lambdas are kept in named locals because a coroutine reaches its captures through
 * the lambda object, which must still exist at each resume.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"

namespace pelumo {
namespace {

// The smallest thing WaitFor can wait on: is_done() is its whole interface here.
struct FakeOperation {
    bool done = false;
    bool is_done() const { return done; }
};

TEST(Routine, StartRunsToTheFirstWaitThenOncePerFrame) {
    FrameLoop loop(0.02);
    std::vector<std::uint64_t> frames;
    auto body = [&]() -> Routine {
        frames.push_back(loop.time().frame);
        co_await NextFrame{};
        frames.push_back(loop.time().frame);
        co_await NextFrame{};
        frames.push_back(loop.time().frame);
    };
    auto h = loop.routines().start(body());
    // Frame 0 is recorded before any run_frame, which shows that start itself ran the first part.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{0}));
    EXPECT_TRUE(h.running());
    loop.run_frame();
    loop.run_frame();
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(loop.routines().count(), 0u);
}

TEST(Routine, SharedWaitsEndOnTheExactSimulatedFrame) {
    struct Case {
        double dt;
        WaitSeconds wait;
        std::uint64_t resume_frame;
    };
    // The end must fall on the exact frame in spite of rounding: 50 steps of 0.02 s reach one
    // second, not 51. With 0.3 s, three frames give only 0.9 s, so the fourth, at 1.2 s, resumes.
    const Case cases[] = {
        {0.02, waits::one_second, 50},
        {0.02, waits::half_second, 25},
        {0.1, waits::one_second, 10},
        {0.3, waits::one_second, 4},  // the first frame at or past the end
    };
    for (const auto& c : cases) {
        FrameLoop loop(c.dt);
        std::uint64_t resumed = 0;
        auto body = [&]() -> Routine {
            co_await c.wait;
            resumed = loop.time().frame;
        };
        loop.routines().start(body());
        // Zero means not resumed yet, and the limit of 60 frames turns a wait that never ends into
        // a failed check instead of a hang.
        for (int i = 0; i < 60 && resumed == 0; ++i) loop.run_frame();
        EXPECT_EQ(resumed, c.resume_frame) << "dt " << c.dt << " wait " << c.wait.seconds;
    }
}

// The shared wait carries a duration and no end time. The second routine starts at frame 3, so its
// second of ten frames ends at 13, unaffected by the first.
TEST(Routine, OneSharedWaitServesManyRoutinesStartedAtDifferentTimes) {
    FrameLoop loop(0.1);
    std::vector<std::uint64_t> resumed;
    auto body = [&]() -> Routine {
        co_await waits::one_second;
        resumed.push_back(loop.time().frame);
    };
    loop.routines().start(body());
    for (int i = 0; i < 3; ++i) loop.run_frame();
    loop.routines().start(body());
    for (int i = 0; i < 20; ++i) loop.run_frame();
    EXPECT_EQ(resumed, (std::vector<std::uint64_t>{10, 13}));
}

TEST(Routine, WaitUntilAndWaitForOperation) {
    FrameLoop loop(0.02);
    bool flag = false;
    FakeOperation op;
    int stage = 0;
    auto body = [&]() -> Routine {
        co_await WaitUntil{[&] { return flag; }};
        stage = 1;
        co_await WaitFor{op};
        stage = 2;
    };
    loop.routines().start(body());
    loop.run_frame();
    EXPECT_EQ(stage, 0);
    flag = true;
    loop.run_frame();
    EXPECT_EQ(stage, 1);
    loop.run_frame();
    EXPECT_EQ(stage, 1);
    // Changed after the wait began, so WaitFor has to look at this same object each time and not
    // at a copy.
    op.done = true;
    loop.run_frame();
    EXPECT_EQ(stage, 2);
}

TEST(Routine, AwaitingAChildResumesAfterItEnds) {
    FrameLoop loop(0.02);
    std::vector<std::string> trace;
    auto child = [&]() -> Routine {
        trace.push_back("child start");
        co_await NextFrame{};
        trace.push_back("child end");
    };
    auto parent = [&]() -> Routine {
        trace.push_back("parent start");
        co_await child();
        trace.push_back("parent end");
    };
    loop.routines().start(parent());
    // The child needs one frame to end; the others leave room for the parent to resume later than
    // that. Only the order is checked.
    for (int i = 0; i < 3; ++i) loop.run_frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start", "child end",
                                               "parent end"}));
}

TEST(Routine, StoppedRoutineNeverResumesAndItsLocalsAreDestroyed) {
    FrameLoop loop(0.02);
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    int resumed = 0;
    auto body = [&](std::shared_ptr<int> keep) -> Routine {
        co_await NextFrame{};
        ++resumed;
        (void)keep;
    };
    // The pointer moves into the coroutine's parameter, leaving the suspended routine as sole
    // owner. The weak pointer can therefore expire only if stopping really destroys the
    // coroutine's state.
    auto h = loop.routines().start(body(std::move(alive)));
    h.stop();
    loop.run_frame();
    EXPECT_EQ(resumed, 0);
    EXPECT_TRUE(watch.expired());
}

// The failing routine throws in the first frame, while the endless one must still advance in all
// three. A count of 1 shows that the failed routine was removed and the other one kept.
TEST(Routine, ExceptionEndsOnlyThatRoutineAndIsLogged) {
    Log::set_stderr(false);
    auto capture = LogCapture::attach();
    FrameLoop loop(0.02);
    int other = 0;
    auto failing = [&]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    auto counting = [&]() -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++other;
        }
    };
    loop.routines().start(failing());
    loop.routines().start(counting());
    for (int i = 0; i < 3; ++i) loop.run_frame();
    EXPECT_EQ(other, 3);
    EXPECT_TRUE(capture->contains("boom"));
    EXPECT_EQ(loop.routines().count(), 1u);
    Log::set_stderr(true);
}

}  // namespace
}  // namespace pelumo
