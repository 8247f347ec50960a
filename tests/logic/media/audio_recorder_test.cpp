// The recorder on a microphone fed from a file through SDL's disk driver, on the simulated
// clock: the trimmed result, a second start, a dropped recording and no microphone.
#include "logic/media/audio_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/audio/microphone.h"
#include "engine/core/log.h"
#include "logic/media/sav_wav.h"
#include "support/run_process.h"

namespace {

using Tool::AudioRecorder;
using Clip = AudioRecorder::Clip;
constexpr int kRate = 44100;

// Sets the static gain for one scope. The destructor puts the old value back even when a failed
// ASSERT returns early, so the other tests keep their gain.
struct Gain {
    explicit Gain(float g) : old(Tool::SavWav::MultiTime) { Tool::SavWav::MultiTime = g; }
    ~Gain() { Tool::SavWav::MultiTime = old; }
    float old;
};

class DiskInput : public ::testing::Test {
protected:
    // 0.5 s of silence, 1 s of a tone, then silence.
    void SetUp() override {
        ::setenv("SDL_DISKAUDIODELAY", "2", 1);
        std::vector<float> input(static_cast<std::size_t>(2 * kRate), 0.0f);
        // The tone covers samples 22050 up to 66150 of 88200, which leaves 0.5 s of silence at
        // each end for the trimming to cut.
        for (std::size_t i = kRate / 2; i < std::size_t{3 * kRate / 2}; ++i)
            input[i] = 0.3f * static_cast<float>(std::sin(i * 0.06));
        const std::string file = dir.file("in.raw");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the microphone is given the file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()),
                   static_cast<std::streamsize>(input.size() * sizeof(float)));
        pelumo::MicrophoneOptions o;
        o.driver = "disk";
        o.device = file;
        // Recorded time follows the seconds passed to update(), so the tests need not wait in real
        // time.
        o.follow_clock = true;
        mic.emplace(o);
    }
    // Feeds the time in steps of 0.02 s, rounded to a whole number of them: 2.5 s are 125 updates.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) mic->update(0.02);
    }
    // Declared before the microphone and so destroyed after it, which keeps the input file in
    // place while the device is open.
    pelumo::testing::TempDir dir;
    std::optional<pelumo::Microphone> mic;
};

TEST_F(DiskInput, EndingKeepsTheTrimmedVoice) {
    Gain gain(2.0f);
    AudioRecorder recorder(&*mic);
    ASSERT_TRUE(recorder.HasMicrophone());
    // The optional separates "never called back" from "called back with a null clip".
    std::optional<Clip> result;
    recorder.StartRecording([&](Clip c) { result = c; }, 99);
    EXPECT_TRUE(recorder.isRecording());
    // Longer than the 2 s of input, so the whole tone is recorded.
    run(2.5);
    recorder.EndRecording(false);
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->frequency, kRate);
    EXPECT_NEAR((*result)->length(), 1.2, 0.01) << "the tone and 0.1 s on either side";
    float peak = 0;
    for (float x : (*result)->samples) peak = std::max(peak, std::fabs(x));
    // The tone's peak of 0.3 times the gain of 2 is 0.6.
    EXPECT_NEAR(peak, 0.6f, 0.01f) << "the gain applies to the whole recording";
    recorder.EndRecording(false);  // not recording: nothing
}

TEST_F(DiskInput, ASecondStartOnlyWarnsAndTheFirstCallbackStays) {
    AudioRecorder recorder(&*mic);
    int first = 0, second = 0;
    recorder.StartRecording([&](Clip) { ++first; }, 99);
    auto log = pelumo::LogCapture::attach();
    // Keeps the expected warning off the console; the capture attached above still receives it.
    pelumo::Log::set_stderr(false);
    recorder.StartRecording([&](Clip) { ++second; }, 99);
    pelumo::Log::set_stderr(true);
    EXPECT_TRUE(log->contains("AudioRecorder already recording."));
    run(1.0);
    recorder.EndRecording(false);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(DiskInput, ADroppedRecordingCallsNothingBackAndStopsTheMicrophone) {
    AudioRecorder recorder(&*mic);
    int calls = 0;
    // The second half of this test starts the same recorder again, so a dropped recording must
    // leave it ready for use, and StopRecording must be as silent as EndRecording(true).
    recorder.StartRecording([&](Clip) { ++calls; }, 99);
    run(1.0);
    recorder.EndRecording(true);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(mic->recording());
    recorder.StartRecording([&](Clip) { ++calls; }, 99);
    recorder.StopRecording();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(recorder.isRecording());
}

TEST(AudioRecorder, WithoutAMicrophoneItRecordsNothingAndCallsBackWithNull) {
    pelumo::MicrophoneOptions o;
    o.present = false;
    pelumo::Microphone mic(o);
    AudioRecorder recorder(&mic);
    EXPECT_FALSE(recorder.HasMicrophone());
    std::optional<Clip> result;
    recorder.StartRecording([&](Clip c) { result = c; }, 99);
    // The recorder enters its recording state even without a device, so EndRecording still runs
    // the callback, and the caller gets null instead of waiting for ever.
    EXPECT_TRUE(recorder.isRecording());
    recorder.EndRecording(false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, nullptr);
}

}  // namespace
