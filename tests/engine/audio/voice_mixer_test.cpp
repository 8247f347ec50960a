// The mixer on its own, buffer by buffer: how many times a clip plays, clipping of loud voices,
// fades that start where the level is, pause, and the volumes' product.
#include "engine/audio/voice_mixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pelumo {
namespace {

// A clip of `frames` stereo frames, every sample `value`.
std::vector<std::int16_t> flat(std::size_t frames, std::int16_t value) {
    return std::vector<std::int16_t>(frames * 2, value);
}

std::vector<std::int16_t> mix(VoiceMixer& m, std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2, 123);  // whatever the device had: overwritten
    m.mix(out);
    return out;
}

// Frames of `out` that are not silent.
std::size_t audible(const std::vector<std::int16_t>& out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) n += out[i] != 0 ? 1 : 0;
    return n;
}

TEST(VoiceMixer, AClipPlaysOnceOrItsLoopsMoreTimesThenFreesTheChannel) {
    const auto clip = flat(100, 1000);
    for (const int loops : {0, 1, 3}) {
        VoiceMixer m(1);
        ASSERT_TRUE(m.play(0, clip, loops, 0, false));
        const auto out = mix(m, 1000);
        EXPECT_EQ(audible(out), 100u * static_cast<std::size_t>(loops + 1)) << loops;
        EXPECT_FALSE(m.playing(0)) << loops;
    }
    VoiceMixer forever(1);
    forever.play(0, clip, -1, 0, false);
    EXPECT_EQ(audible(mix(forever, 1000)), 1000u);
    EXPECT_TRUE(forever.playing(0));
}

TEST(VoiceMixer, VoicesAddUpAndClipAtSixteenBits) {
    VoiceMixer m(3);
    const auto loud = flat(10, 30000), quiet = flat(10, -20000);
    m.play(0, loud, 0, 0, false);
    m.play(1, loud, 0, 0, false);
    EXPECT_EQ(mix(m, 10)[0], 32767);
    m.play(0, quiet, 0, 0, false);
    m.play(1, quiet, 0, 0, false);
    EXPECT_EQ(mix(m, 10)[1], -32768);
    m.play(2, quiet, 0, 0, false);
    m.set_volume(2, 0.5f);
    m.set_group(2, 1);
    m.set_group_gain(1, 0.5f);
    m.set_master(0.5f);
    EXPECT_EQ(mix(m, 10)[0], -2500);  // -20000 × 0.5 × 0.5 × 0.5
}

// A fade-in rises linearly; a fade-out begun halfway through it starts from the level reached,
// falls to silence and frees the channel.
TEST(VoiceMixer, FadesAreLinearAndAFadeOutStartsWhereTheLevelIs) {
    VoiceMixer m(1);
    const auto clip = flat(44100, 10000);
    m.play(0, clip, -1, 100, false);  // 4410 frames
    const auto rising = mix(m, 2205);
    EXPECT_EQ(rising[0], 0);
    EXPECT_NEAR(rising[2 * 1102], 2500, 10);
    EXPECT_NEAR(rising[2 * 2204], 5000, 10);
    ASSERT_TRUE(m.fade_out(0, 100));
    EXPECT_TRUE(m.fading_out(0));
    const auto falling = mix(m, 5000);
    EXPECT_NEAR(falling[0], 5000, 10) << "no jump when the fade turns";
    EXPECT_NEAR(falling[2 * 2205], 2500, 10);
    EXPECT_EQ(audible(falling), 4409u);
    EXPECT_FALSE(m.playing(0));
    EXPECT_FALSE(m.fade_out(0, 100)) << "nothing left to fade";
    // A track that has not begun to rise stops at once.
    m.play(0, clip, -1, 100, false);
    ASSERT_TRUE(m.fade_out(0, 100));
    EXPECT_FALSE(m.playing(0));
}

TEST(VoiceMixer, APausedChannelKeepsItsPlaceAndIsSilent) {
    VoiceMixer m(2);
    const auto clip = flat(100, 1000);
    m.play(0, clip, 0, 0, false);
    m.play(1, clip, 0, 0, true);  // started paused
    EXPECT_EQ(audible(mix(m, 60)), 60u);
    m.pause_all(true);
    EXPECT_EQ(audible(mix(m, 60)), 0u);
    EXPECT_TRUE(m.playing(0));
    m.pause_all(false);
    // Channel 0 has 40 frames left, channel 1 all of its 100.
    const auto out = mix(m, 200);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[2 * 40], 1000);
    EXPECT_EQ(audible(out), 100u);
    EXPECT_FALSE(m.play(5, clip, 0, 0, false)) << "no such channel";
    EXPECT_FALSE(m.play(0, {}, 0, 0, false)) << "no samples";
}

}  // namespace
}  // namespace pelumo
