// The microphone fed from a file through SDL's disk audio driver (read a few times faster than
// real time). On the simulated clock the clip follows the clock exactly; on the real clock it
// holds what has arrived, polled with a bounded wait.
#include "engine/audio/microphone.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/audio/sound_fixtures.h"

namespace pelumo {
namespace {

// Feeds a microphone known samples from a raw file and checks which of them land in its clip. Each
// test builds a ramp, wraps it in a DiskMicrophone, starts a recording, advances it with update
// and compares clip samples with input samples by index. With follow_clock on, the seconds passed
// to update decide how far the clip gets; with it off, the tests poll until enough input has
// arrived.
constexpr int kRate = 44100;

// A ramp of distinct values, so every sample tells where in the input it came from.
std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0.5f * static_cast<float>(i % 10000) / 10000.0f + 0.1f;
    return v;
}

class DiskMicrophone {
public:
    explicit DiskMicrophone(const std::vector<float>& input, bool follow_clock = true)
        : file_(dir_ / "in.raw") {
        ::setenv("SDL_DISKAUDIODELAY", "2", 1);
        ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        // The temporary stream closes at the end of this statement, so the whole input is on disk
        // before the microphone is created below.
        std::ofstream(file_, std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()),
                   static_cast<std::streamsize>(input.size() * sizeof(float)));
        MicrophoneOptions o;
        o.driver = "disk";
        o.device = file_.string();
        o.follow_clock = follow_clock;
        mic_.emplace(o);
    }
    Microphone& mic() { return *mic_; }

private:
    testing::ScratchFolder dir_;
    std::filesystem::path file_;
    // Declared last so that it is destroyed first, while the folder holding its input still
    // exists.
    std::optional<Microphone> mic_;
};

TEST(Microphone, OnTheSimulatedClockTheClipHoldsExactlyTheFramesShareOfTheInput) {
    const auto input = ramp(kRate);  // 1 s
    DiskMicrophone disk(input);
    Microphone& mic = disk.mic();
    ASSERT_TRUE(mic.present());
    ASSERT_TRUE(mic.start(2.0, true));
    EXPECT_EQ(mic.samples().size(), std::size_t{2 * kRate});
    // Each step is 0.02 * 44100 = 882 frames, so 25 steps give 22050.
    for (int i = 0; i < 25; ++i) mic.update(0.02);  // half a second
    EXPECT_EQ(mic.position(), std::size_t{kRate / 2});
    for (std::size_t i = 0; i < mic.position(); i += 997)
        ASSERT_FLOAT_EQ(mic.samples()[i], input[i]) << i;
    for (int i = 0; i < 50; ++i) mic.update(0.02);  // past the end of the input: silence
    EXPECT_EQ(mic.position(), std::size_t{kRate * 3 / 2});
    EXPECT_FLOAT_EQ(mic.samples()[kRate - 1], input[kRate - 1]);
    EXPECT_EQ(mic.samples()[kRate + 100], 0.0f);
    mic.stop();
    EXPECT_FALSE(mic.recording());
    mic.update(0.02);
    EXPECT_EQ(mic.position(), std::size_t{kRate * 3 / 2}) << "nothing after stop";
}

TEST(Microphone, ALoopingClipWrapsAndAPlainOneStopsAtItsEnd) {
    const auto input = ramp(kRate);
    for (const bool loop : {true, false}) {
        DiskMicrophone disk(input);
        Microphone& mic = disk.mic();
        ASSERT_TRUE(mic.start(0.5, loop));
        // 40 steps make 35280 frames. The clip holds 22050, so the looping one wraps and ends at
        // 13230, which is kRate * 3 / 10.
        for (int i = 0; i < 40; ++i) mic.update(0.02);  // 0.8 s into a 0.5 s clip
        if (loop) {
            EXPECT_TRUE(mic.recording());
            EXPECT_EQ(mic.position(), std::size_t{kRate * 3 / 10});
            EXPECT_FLOAT_EQ(mic.samples()[100], input[kRate / 2 + 100]) << "overwritten";
            // Frame 17640 lies beyond the wrapped position, so it still holds the first pass.
            EXPECT_FLOAT_EQ(mic.samples()[kRate * 4 / 10], input[kRate * 4 / 10]);
        } else {
            EXPECT_FALSE(mic.recording());
            EXPECT_EQ(mic.position(), std::size_t{kRate / 2});
            EXPECT_FLOAT_EQ(mic.samples()[100], input[100]);
        }
    }
}

TEST(Microphone, EachRecordingReadsTheInputFromItsStart) {
    const auto input = ramp(kRate / 2);
    DiskMicrophone disk(input);
    Microphone& mic = disk.mic();
    for (int take = 0; take < 2; ++take) {
        ASSERT_TRUE(mic.start(1.0, false));
        for (int i = 0; i < 5; ++i) mic.update(0.02);
        // A take uses 4410 frames, so a second take that carried on from the first would not match
        // input[10].
        EXPECT_FLOAT_EQ(mic.samples()[10], input[10]) << "take " << take;
    }
}

TEST(Microphone, OnTheRealClockTheClipHoldsWhatHasArrived) {
    const auto input = ramp(kRate / 4);
    DiskMicrophone disk(input, false);
    Microphone& mic = disk.mic();
    ASSERT_TRUE(mic.start(1.0, false));
    const Uint64 until = SDL_GetTicks64() + 10000;
    while (mic.captured() < input.size() && SDL_GetTicks64() < until) {
        // Zero seconds pass on the simulated clock, so any progress comes from captured input
        // alone.
        mic.update(0.0);
        SDL_Delay(1);
    }
    // More than the input may have been captured by now, so only a lower bound is checked.
    ASSERT_GE(mic.captured(), input.size());
    for (std::size_t i = 0; i < input.size(); i += 501) ASSERT_FLOAT_EQ(mic.samples()[i], input[i]);
}

TEST(Microphone, WithoutAnInputNothingIsRecorded) {
    MicrophoneOptions o;
    o.present = false;
    Microphone mic(o);
    EXPECT_FALSE(mic.present());
    EXPECT_FALSE(mic.start(1.0, true));
    EXPECT_FALSE(mic.recording());
    mic.update(0.02);
    EXPECT_EQ(mic.position(), 0u);
}

}  // namespace
}  // namespace pelumo
