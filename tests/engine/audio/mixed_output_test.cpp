// What the pool mixes, read back from SDL's disk audio driver, which writes the output stream
// to a file (here a few times faster than real time). The device thread is polled with a
// bounded wait; nothing asserts on how long anything takes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/audio/sound_fixtures.h"
#include "engine/audio/sound_pool.h"

namespace pelumo {
namespace {

constexpr std::uintmax_t kFrameBytes = 4;  // 16-bit stereo
constexpr std::uintmax_t kBuffer = 1024 * kFrameBytes;
// Buffers that may already be mixed, but not yet written, when the main thread acts.
constexpr std::uintmax_t kLatency = 4 * kBuffer;

class DiskOutput {
public:
    // `delay_ms`: the pause after each 23 ms buffer; `music_fade`: seconds of real time.
    explicit DiskOutput(const std::string& name, int delay_ms = 2, double music_fade = 0)
        : file_(dir_ / (name + ".raw")) {
        ::setenv("SDL_DISKAUDIODELAY", std::to_string(delay_ms).c_str(), 1);
        SoundPoolOptions options;
        options.device.driver = "disk";
        options.device.device = file_.string();
        options.music_fade = music_fade;
        pool_.emplace(options);
    }

    SoundPool& pool() { return *pool_; }

    std::uintmax_t written() const {
        std::error_code ec;
        const auto n = std::filesystem::file_size(file_, ec);
        return ec ? 0 : n;
    }

    // Polls the device thread until `done` holds, for at most ten seconds of real time.
    static bool wait(const std::function<bool()>& done) {
        const Uint64 until = SDL_GetTicks64() + 10000;
        while (!done()) {
            if (SDL_GetTicks64() > until)
                return false;
            SDL_Delay(1);
        }
        return true;
    }
    // Waits until `bytes` more of output have been written.
    bool wait_bytes(std::uintmax_t bytes) {
        const std::uintmax_t target = written() + bytes;
        return wait([&] { return written() >= target; });
    }

    // Closes the pool and reads the output back as samples.
    std::vector<std::int16_t> finish() {
        pool_.reset();
        const auto bytes = testing::read_file(file_);
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

private:
    testing::ScratchFolder dir_;
    std::filesystem::path file_;
    std::optional<SoundPool> pool_;
};

// The largest magnitude in the bytes [from, to) of the output.
int peak(const std::vector<std::int16_t>& s, std::uintmax_t from, std::uintmax_t to) {
    int p = 0;
    const std::size_t end = std::min<std::size_t>(s.size(), to / 2);
    for (std::size_t i = from / 2; i < end; ++i) p = std::max(p, std::abs(int{s[i]}));
    return p;
}

std::shared_ptr<AudioClip> tone(double seconds = 0.2, double hz = 440) {
    return AudioClip::from_bytes(testing::make_wav({44100, 1, seconds, {}, 0.5, hz}), "tone");
}

struct VolumeCase {
    const char* label;
    SoundGroup group;
    bool master;  // change the master volume instead of the group's
};

class VolumeChange : public ::testing::TestWithParam<VolumeCase> {};

// A looping sound at full volume, then at half volume, then stopped: the mixed output halves,
// then falls silent.
TEST_P(VolumeChange, ScalesThePlayingSoundInTheMixedOutput) {
    const VolumeCase& c = GetParam();
    DiskOutput out(c.label);
    ASSERT_FALSE(out.pool().silent());
    ASSERT_EQ(out.pool().driver(), "disk");
    const SoundId id = c.group == SoundGroup::Music ? out.pool().play_music(tone())
                                                    : out.pool().play(tone(), c.group, 1.0f, true);
    ASSERT_NE(id, kNoSound);
    ASSERT_TRUE(out.wait_bytes(8 * kBuffer));
    const std::uintmax_t changed = out.written();
    if (c.master) {
        out.pool().set_master_volume(0.5f);
    } else {
        out.pool().set_volume(c.group, 0.5f);
    }
    ASSERT_TRUE(out.wait_bytes(kLatency + 8 * kBuffer));
    const std::uintmax_t stopped = out.written();
    EXPECT_TRUE(out.pool().stop(id));
    ASSERT_TRUE(out.wait_bytes(kLatency + 4 * kBuffer));
    const auto samples = out.finish();

    const int full = peak(samples, 0, changed);
    const int half = peak(samples, changed + kLatency, stopped);
    EXPECT_NEAR(full, 0.5 * 32767, 400) << "the tone at full volume";
    EXPECT_NEAR(static_cast<double>(half) / full, 0.5, 0.02);
    EXPECT_EQ(peak(samples, stopped + kLatency, samples.size() * 2), 0) << "sound after stop";
}

INSTANTIATE_TEST_SUITE_P(Groups, VolumeChange,
                         ::testing::Values(VolumeCase{"master", SoundGroup::Sound, true},
                                           VolumeCase{"sound", SoundGroup::Sound, false},
                                           VolumeCase{"interface", SoundGroup::Interface, false},
                                           VolumeCase{"music", SoundGroup::Music, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// A group's volume leaves the other groups alone, and an item's own volume scales only it.
TEST(MixedOutput, GroupVolumeLeavesOtherGroupsAlone) {
    DiskOutput out("groups");
    out.pool().set_volume(SoundGroup::Sound, 0.0f);
    const SoundId muted = out.pool().play(tone(), SoundGroup::Sound, 1.0f, true);
    const SoundId ui = out.pool().play(tone(), SoundGroup::Interface, 0.25f, true);
    ASSERT_TRUE(out.wait_bytes(kLatency + 8 * kBuffer));
    out.pool().stop(muted);
    out.pool().stop(ui);
    const auto samples = out.finish();
    EXPECT_NEAR(peak(samples, 0, samples.size() * 2), 0.25 * 0.5 * 32767, 200);
}

TEST(MixedOutput, PauseSilencesEverythingAndResumeGoesOn) {
    DiskOutput out("pause");
    const SoundId id = out.pool().play(tone(), SoundGroup::Sound, 1.0f, true);
    const SoundId music = out.pool().play_music(tone(0.2, 275));
    ASSERT_TRUE(out.wait_bytes(8 * kBuffer));
    out.pool().pause_all();
    const std::uintmax_t paused = out.written();
    ASSERT_TRUE(out.wait_bytes(kLatency + 8 * kBuffer));
    const std::uintmax_t resumed = out.written();
    out.pool().resume_all();
    ASSERT_TRUE(out.wait_bytes(kLatency + 8 * kBuffer));
    const std::uintmax_t end = out.written();
    EXPECT_TRUE(out.pool().is_playing(id));
    EXPECT_TRUE(out.pool().is_playing(music));
    const auto samples = out.finish();
    EXPECT_GT(peak(samples, 0, paused), 16000);
    EXPECT_EQ(peak(samples, paused + kLatency, resumed), 0);
    EXPECT_GT(peak(samples, resumed + kLatency, end), 16000);
}

// The mixer fades by real time, so this output runs at about real speed: a 0.3 s fade-in
// starts near silence and reaches the track's level; after stop_music the track fades out and
// ends by itself.
TEST(MixedOutput, MusicFadesInAndOut) {
    DiskOutput out("fade", 20, 0.3);
    const SoundId id = out.pool().play_music(tone());
    const Uint64 started = SDL_GetTicks64();
    ASSERT_TRUE(DiskOutput::wait([&] { return SDL_GetTicks64() > started + 450; }));
    const std::uintmax_t faded_in = out.written();
    out.pool().stop_music();
    EXPECT_EQ(out.pool().music_id(), kNoSound);
    ASSERT_TRUE(DiskOutput::wait([&] { return !out.pool().is_playing(id); }));
    const auto samples = out.finish();

    const auto first = std::find_if(samples.begin(), samples.end(), [](auto v) { return v != 0; });
    ASSERT_NE(first, samples.end());
    const auto first_byte = static_cast<std::uintmax_t>(first - samples.begin()) * 2;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](auto v) { return v != 0; });
    const auto last_byte = static_cast<std::uintmax_t>(samples.rend() - last) * 2;
    const int full = peak(samples, faded_in - 2 * kBuffer, faded_in);
    EXPECT_NEAR(full, 0.5 * 32767, 400);
    EXPECT_LT(peak(samples, first_byte, first_byte + kBuffer), full / 2) << "fade-in";
    EXPECT_LT(peak(samples, last_byte - kBuffer, last_byte), full / 2) << "fade-out";
}

// A one-shot sound plays through to its end and frees its channel by itself; the pool lets go
// of its clip by the next play.
TEST(MixedOutput, AOneShotSoundEndsByItself) {
    DiskOutput out("oneshot");
    const auto clip = tone(0.1);
    const SoundId id = out.pool().play(clip);
    EXPECT_GT(clip.use_count(), 1);
    ASSERT_TRUE(DiskOutput::wait([&] { return !out.pool().is_playing(id); }));
    EXPECT_EQ(out.pool().playing_count(SoundGroup::Sound), 0);
    out.pool().stop(out.pool().play(tone(0.1), SoundGroup::Interface));
    EXPECT_EQ(clip.use_count(), 1);
    ASSERT_TRUE(out.wait_bytes(kLatency));
    const auto samples = out.finish();
    EXPECT_GT(peak(samples, 0, samples.size() * 2), 16000);
}

}  // namespace
}  // namespace pelumo
