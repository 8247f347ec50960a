// Clips: exact lengths of WAV and Ogg Vorbis sounds, what is refused, reading files and URLs,
// and decoding for the mixer.
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include "engine/audio/sound_fixtures.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/log.h"

namespace pelumo {
namespace {

using testing::make_wav;
using testing::WavSamples;
using testing::WavSpec;

struct WavCase {
    const char* label;
    WavSpec layout;
};

class WavLength : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavLength, ReportsTwoSecondsWithinOneSample) {
    const WavSpec& layout = GetParam().layout;
    const auto clip = AudioClip::from_bytes(make_wav(layout), "voice");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "voice");
    EXPECT_EQ(clip->encoding(), AudioClip::Encoding::Wav);
    EXPECT_EQ(clip->frequency(), layout.rate);
    EXPECT_EQ(clip->channels(), layout.channels);
    EXPECT_EQ(clip->samples(), static_cast<std::uint64_t>(2 * layout.rate));
    EXPECT_NEAR(clip->length(), 2.0, 1.0 / layout.rate);
    // Converted for the mixer (44100 Hz, two 16-bit channels) at once, with no device open.
    EXPECT_NEAR(clip->memory_bytes() / 4.0 / 44100, 2.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WavLength,
    ::testing::Values(WavCase{"mono44100", {44100, 1}}, WavCase{"stereo44100", {44100, 2}},
                      WavCase{"mono22050", {22050, 1}}, WavCase{"stereo22050", {22050, 2}},
                      WavCase{"float48000", {48000, 2, 2.0, WavSamples::Float32}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OggLength, ReportsTwoSecondsWithinOneSample) {
    if (!testing::have_sox())
        GTEST_SKIP() << "sox is not installed";
    testing::ScratchFolder dir;
    struct Case {
        int rate;
        int channels;
    };
    for (const Case c : {Case{44100, 1}, Case{22050, 2}}) {
        const auto path = dir / ("tone" + std::to_string(c.rate) + ".ogg");
        ASSERT_TRUE(testing::make_ogg(path, c.rate, c.channels, 2.0));
        const auto clip = AudioClip::from_bytes(testing::read_file(path), "tone");
        ASSERT_TRUE(clip) << path;
        EXPECT_EQ(clip->encoding(), AudioClip::Encoding::Ogg);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_NEAR(clip->length(), 2.0, 1.0 / c.rate) << c.rate;
        EXPECT_NEAR(clip->memory_bytes() / 4.0 / 44100, 2.0, 0.01);
    }
}

std::vector<std::byte> bytes_of(std::string_view text) {
    const auto s = std::as_bytes(std::span<const char>(text.data(), text.size()));
    return {s.begin(), s.end()};
}

TEST(ClipBytes, RefusesWhatIsNoSoundAndLogsTheName) {
    auto wav = make_wav({});
    const std::vector<std::byte> cut_wav(wav.begin(), wav.begin() + 30);
    auto no_samples = make_wav({44100, 1, 0.0});
    // An Ogg page that carries an Opus head instead of a Vorbis one.
    auto opus = bytes_of(std::string("OggS\0\2", 6) + std::string(20, '\0') + std::string("\1", 1) +
                         std::string("\x13", 1) + "OpusHead" + std::string(11, '\1'));
    opus[26] = std::byte{1};
    struct Case {
        const char* label;
        std::vector<std::byte> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "not a WAV or Ogg"},
        {"text", bytes_of("hello, not a sound"), "not a WAV or Ogg"},
        {"cut wav", cut_wav, "WAV"},
        {"silent wav", no_samples, "no samples"},
        {"cut ogg", bytes_of("OggS\0"), "not a readable Ogg Vorbis"},
        {"opus", opus, "not a readable Ogg Vorbis"},
    };
    for (const Case& c : cases) {
        auto log = LogCapture::attach();
        std::string error;
        EXPECT_FALSE(AudioClip::from_bytes(c.bytes, "bad-clip", &error)) << c.label;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
        EXPECT_TRUE(log->contains("bad-clip")) << c.label;
    }
}

TEST(ClipFiles, LoadsByPathAndFileUrlNamedAfterTheFile) {
    testing::ScratchFolder dir;
    const auto path = dir / "record_k1_2.wav";
    testing::write_file(path, make_wav({44100, 1, 0.5}));
    const auto spaced = dir / "my voice.wav";
    testing::write_file(spaced, make_wav({22050, 2, 1.0}));

    const auto by_path = AudioClip::load_file(path.string());
    ASSERT_TRUE(by_path);
    EXPECT_EQ(by_path->name(), "record_k1_2");
    EXPECT_NEAR(by_path->length(), 0.5, 1.0 / 44100);

    const std::string dir_text = (dir / "").string();
    const auto by_url = AudioClip::load_file("file://" + dir_text + "my%20voice.wav");
    ASSERT_TRUE(by_url);
    EXPECT_EQ(by_url->name(), "my voice");
    EXPECT_NEAR(by_url->length(), 1.0, 1.0 / 22050);
    EXPECT_TRUE(AudioClip::load_file("file://localhost" + path.string()));
}

TEST(ClipFiles, MissingFileOrForeignHostIsNullWithALogLine) {
    testing::ScratchFolder dir;
    auto log = LogCapture::attach();
    std::string error;
    EXPECT_FALSE(AudioClip::load_file((dir / "absent.wav").string(), &error));
    EXPECT_EQ(error, "cannot open the file");
    EXPECT_FALSE(AudioClip::load_file("file://example.org/a.wav", &error));
    EXPECT_EQ(error, "not a local file URL");
    EXPECT_EQ(log->count("audio clip"), 2u);
}

TEST(ClipFiles, LocalPathFromUrl) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case c :
         {Case{"/data/a.wav", "/data/a.wav"}, Case{"rel/a.wav", "rel/a.wav"},
          Case{"file:///data/a.wav", "/data/a.wav"},
          Case{"file://localhost/data/a.wav", "/data/a.wav"},
          Case{"file:///d/%E4%BD%A0%20b.wav", "/d/\xE4\xBD\xA0 b.wav"},
          Case{"file:///d/100%", "/d/100%"}, Case{"file://host/a.wav", ""}, Case{"file://", ""}}) {
        EXPECT_EQ(local_path_from_url(c.in), c.out) << c.in;
    }
}

TEST(ClipBytes, DamagedOggIsRefused) {
    if (!testing::have_sox())
        GTEST_SKIP() << "sox is not installed";
    testing::ScratchFolder dir;
    ASSERT_TRUE(testing::make_ogg(dir / "t.ogg", 44100, 1, 4.0));
    const auto good = testing::read_file(dir / "t.ogg");
    ASSERT_TRUE(AudioClip::from_bytes(good, "t"));
    // Cut inside its last audio page, and with the setup header spoiled.
    const std::vector<std::byte> cut(good.begin(), good.end() - 300);
    auto spoiled = good;
    for (std::size_t i = 120; i < spoiled.size() / 2; ++i) spoiled[i] = std::byte{0x5a};
    auto log = LogCapture::attach();
    const auto from_cut = AudioClip::from_bytes(cut, "cut");
    // A cut stream decodes up to the cut: its length is what is there, not what the file
    // was meant to hold.
    ASSERT_TRUE(from_cut);
    EXPECT_GT(from_cut->length(), 1.0);
    EXPECT_LT(from_cut->length(), 4.0);
    EXPECT_FALSE(AudioClip::from_bytes(spoiled, "spoiled"));
    EXPECT_TRUE(log->contains("\"spoiled\""));
}

// Found by fuzzing: a WAV whose sizes claim more than the file holds (a file cut short; here 61
// bytes that claimed a data chunk of 3.9 GB, and the decoder asked for that much memory) plays
// what is there.
TEST(ClipBytes, AWavCutShortPlaysWhatIsThere) {
    std::vector<std::byte> wav = make_wav({22050, 1, 0.01});  // 220 frames of 16-bit mono
    const std::size_t data_size_at = 40;
    for (int i = 0; i < 4; ++i) wav[data_size_at + i] = std::byte{0xff};  // 4 GiB claimed
    wav.resize(44 + 100);                                                 // 50 frames there
    const auto clip = AudioClip::from_bytes(wav, "cut");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 50.0 / 22050, 1.0 / 22050);
}

// A clip made with no pool open plays in a pool opened later, and in the next one too.
TEST(ClipDecoding, ClipsOutliveThePools) {
    const auto clip = AudioClip::from_bytes(make_wav({22050, 2, 2.0}), "b");
    ASSERT_TRUE(clip);
    for (int i = 0; i < 2; ++i) {
        SoundPool pool(testing::headless_options());
        ASSERT_FALSE(pool.silent());
        EXPECT_TRUE(pool.is_playing(pool.play(clip, SoundGroup::Sound, 1, true)));
    }
}

}  // namespace
}  // namespace pelumo
