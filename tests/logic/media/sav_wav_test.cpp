// Trimming and WAV writing: where a recording is cut, the 16-bit conversion, the file's header,
// the ".wav" ending, names that would leave the folder and failed writes.
#include "logic/media/sav_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"
#include "support/run_process.h"

namespace {

using Tool::SampleClip;
using Tool::SavWav;

constexpr int kRate = 44100;

// The expected numbers below depend on the gain, which is a static shared by the whole program.
// Each test that needs one sets it for its own scope, and the old value returns however the scope
// is left.
struct Gain {
    explicit Gain(float g) : old(SavWav::MultiTime) { SavWav::MultiTime = g; }
    ~Gain() { SavWav::MultiTime = old; }
    float old;
};

// `seconds` of silence with a 0.5 tone from `from` to `to` seconds.
std::vector<float> speech(double seconds, double from, double to, float level = 0.5f) {
    // The tone is a square wave: every sample in it is plus or minus `level`, so it crosses the
    // cutoff on its very first sample and the onset is known exactly. `to` must not exceed
    // `seconds`, or the loop writes past the vector.
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate), 0.0f);
    for (auto i = static_cast<std::size_t>(from * kRate); i < static_cast<std::size_t>(to * kRate);
         ++i)
        s[i] = level * static_cast<float>(std::sin(i * 0.1) >= 0 ? 1 : -1);
    return s;
}

std::string read(const std::string& path) {
    // Binary mode keeps the bytes unchanged; a file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::uint32_t u32(const std::string& b, std::size_t at) {
    // memcpy allows any offset, aligned or not. The value is taken in host order, which fits WAV
    // fields on a little-endian machine; the caller makes sure that 4 bytes are there.
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
std::int16_t sample(const std::string& b, std::size_t i) {
    std::int16_t v;
    // Samples follow the 44-byte header at 2 bytes each, so sample 3 starts at byte 50.
    std::memcpy(&v, b.data() + 44 + 2 * i, 2);
    return v;
}

TEST(TrimSilence, KeepsATenthOfASecondAroundTheSpeech) {
    Gain gain(1.0f);
    // Speech from 2.0 s to 15.0 s of a 20 s recording: kept from 1.9 s to 15.1 s.
    const auto samples = speech(20.0, 2.0, 15.0);
    const auto clip = SavWav::TrimSilence(samples, 0.01f, 1, kRate);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "TempClip");
    // 15.1 - 1.9 = 13.2 s.
    EXPECT_NEAR(clip->length(), 13.2, 0.001);
    const std::size_t onset = 2 * kRate;
    ASSERT_GT(clip->samples.size(), 4411u);
    // The lead-in is 0.1 s, or 4410 samples, at indexes 0 to 4409. Index 4410 is therefore the
    // first sample of the speech.
    EXPECT_EQ(clip->samples[4409], 0.0f) << "lead-in";
    EXPECT_EQ(clip->samples[4410], samples[onset]);
}

TEST(TrimSilence, TheGainLowersTheOnsetAndScalesWhatIsKept) {
    Gain gain(5.0f);
    // 0.004 is below the cutoff, but not once multiplied by 5.
    const auto samples = speech(3.0, 1.0, 2.0, 0.004f);
    const auto clip = SavWav::TrimSilence(samples, 0.01f, 1, kRate);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(std::fabs(clip->samples[4410]), 0.02f, 1e-6) << "the first sound, with the gain";
    // At the front 0.004 * 5 = 0.02 passes the cutoff of 0.01. From the back the raw 0.004 does
    // not, so the scan runs all the way to the onset, and only the two margins of 0.1 s remain of
    // a tone that lasts 1 s.
    EXPECT_NEAR(clip->length(), 0.2, 0.001) << "the tail scan sees the raw level after the onset";
}

TEST(TrimSilence, SilenceLeavesATenthOfASecondAndNothingLeavesNull) {
    Gain gain(5.0f);
    const auto silent = SavWav::TrimSilence(std::vector<float>(kRate, 0.0f), 0.01f, 1, kRate);
    ASSERT_TRUE(silent);
    // One sample short of a full tenth of a second, which would be 4410.
    EXPECT_EQ(silent->samples.size(), 4409u);
    auto log = pelumo::LogCapture::attach();
    pelumo::Log::set_stderr(false);
    EXPECT_EQ(SavWav::TrimSilence(std::vector<float>{}, 0.01f, 1, kRate), nullptr);
    // A single loud sample is still too short to leave anything, so it ends in null like the empty
    // input.
    EXPECT_EQ(SavWav::TrimSilence(std::vector<float>{0.5f}, 0.01f, 1, kRate), nullptr);
    pelumo::Log::set_stderr(true);
    EXPECT_EQ(log->count("Clip trimmed to 0 length"), 2u);
}

TEST(SavWav, ConvertsTo16BitsTruncatingAndClamping) {
    struct Case {
        float in;
        int out;
    };
    // The scale is 32767 and the fraction is cut towards zero: 0.5 gives 16383.5 and so 16383, and
    // -0.5 gives -16383. Clamping happens after scaling, so -2.0 reaches -32768 while -1.0 stops
    // at -32767. NaN becomes 0.
    for (const Case c : {Case{0.0f, 0}, Case{1.0f, 32767}, Case{-1.0f, -32767}, Case{0.5f, 16383},
                         Case{-0.5f, -16383}, Case{2.0f, 32767}, Case{-2.0f, -32768},
                         Case{1.5e6f, 32767}, Case{-0.00001f, 0}, Case{NAN, 0}})
        EXPECT_EQ(SavWav::ToPcm16(c.in), c.out) << c.in;
}

TEST(SavWav, WritesAMono16BitFileWithItsHeader) {
    pelumo::testing::TempDir dir;
    SampleClip clip;
    clip.samples = {0.0f, 0.25f, -0.25f, 1.2f, -1.2f};
    ASSERT_TRUE(SavWav::Save("rec", clip, dir.path()));
    const std::string b = read(dir.file("rec.wav"));
    const std::size_t n = clip.samples.size();
    // Five samples make 44 + 10 = 54 bytes. Asserting the size first keeps the fixed offsets read
    // below inside the string.
    ASSERT_EQ(b.size(), 44 + 2 * n);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(b, 4), 36 + 2 * n);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1);
    EXPECT_EQ(u16(b, 22), 1);
    EXPECT_EQ(u32(b, 24), 44100u);
    EXPECT_EQ(u32(b, 28), 88200u);
    EXPECT_EQ(u16(b, 32), 2);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32(b, 40), 2 * n);
    // 0.25 * 32767 = 8191.75, cut to 8191.
    EXPECT_EQ(sample(b, 1), 8191);
    EXPECT_EQ(sample(b, 2), -8191);
    // 1.2 * 32767 is about 39320, too large for 16 bits.
    EXPECT_EQ(sample(b, 3), 32767) << "clamped, not wrapped";
    EXPECT_EQ(sample(b, 4), -32768);
    // The data goes to a ".part" name first, and a successful save leaves no such file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("rec.wav.part")));
}

TEST(SavWav, AppendsTheEndingOnlyWhenItIsMissing) {
    pelumo::testing::TempDir dir;
    SampleClip clip;
    clip.samples = {0.1f};
    // The ending is recognised in any mix of case and the name is then kept as given. A partial
    // one such as "e.wa" counts as missing and gets the full ".wav".
    for (const auto& [name, file] :
         std::vector<std::pair<std::string, std::string>>{{"a", "a.wav"},
                                                          {"b.wav", "b.wav"},
                                                          {"c.WAV", "c.WAV"},
                                                          {"d.Wav", "d.Wav"},
                                                          {"e.wa", "e.wa.wav"}}) {
        EXPECT_TRUE(SavWav::Save(name, clip, dir.path()));
        EXPECT_TRUE(std::filesystem::exists(dir.file(file))) << name;
    }
}

TEST(SavWav, RefusesNamesThatLeaveTheFolder) {
    pelumo::testing::TempDir dir;
    // Saving into a subfolder gives "../out" a place inside the temporary directory where it would
    // land, so the last check can look for it.
    std::filesystem::create_directories(dir.file("in"));
    SampleClip clip;
    clip.samples = {0.1f};
    auto log = pelumo::LogCapture::attach();
    pelumo::Log::set_stderr(false);
    for (const std::string& name :
         std::vector<std::string>{"../out", "a/b", "..", "", "/tmp/x", "a\\b", "a\nb"})
        EXPECT_FALSE(SavWav::Save(name, clip, dir.file("in"))) << name;
    pelumo::Log::set_stderr(true);
    // One line for each of the seven names; the empty name is refused like the paths, the
    // backslash and the line break.
    EXPECT_EQ(log->count("refused the recording file name"), 7u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
}

// A write that fails reports false with a log line and leaves the earlier file as it was.
TEST(SavWav, AFailedWriteIsReportedAndKeepsTheEarlierFile) {
    pelumo::testing::TempDir dir;
    SampleClip clip;
    clip.samples = {0.1f, 0.2f};
    ASSERT_TRUE(SavWav::Save("rec", clip, dir.path()));
    const std::string before = read(dir.file("rec.wav"));
    // A directory under the temporary name cannot be opened as a file, so the save fails before it
    // touches "rec.wav".
    std::filesystem::create_directory(dir.file("rec.wav.part"));  // the temporary name is taken
    // Different samples, so an overwritten file would no longer equal `before`.
    clip.samples = {0.3f};
    auto log = pelumo::LogCapture::attach();
    pelumo::Log::set_stderr(false);
    EXPECT_FALSE(SavWav::Save("rec", clip, dir.path()));
    // The second failure has another cause: the target folder is itself a plain file, so nothing
    // can be created in it.
    const std::string folder_is_a_file = dir.write("plain", "x");
    EXPECT_FALSE(SavWav::Save("rec", clip, folder_is_a_file));
    pelumo::Log::set_stderr(true);
    EXPECT_EQ(log->count("the recording was not saved"), 2u);
    EXPECT_EQ(read(dir.file("rec.wav")), before);
}

}  // namespace
