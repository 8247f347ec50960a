// The sound pool on SDL's dummy driver: ids, stopping by id, a full group, music, volumes,
// pause, and running silent when no device opens. The device consumes sound in real time, so
// the items here loop: they play until stopped, however slow the machine.
#include "engine/audio/sound_pool.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/audio/sound_fixtures.h"
#include "engine/core/log.h"

namespace pelumo {
namespace {

// Two seconds of mono sound built in memory, with no file involved. Its length does not decide how
// long an item lasts, because the tests loop it.
std::shared_ptr<AudioClip> long_clip(const char* name = "long") {
    return AudioClip::from_bytes(testing::make_wav({22050, 1, 2.0}), name);
}

// The final true makes the item repeat, so a later is_playing check cannot fail merely because the
// clip ran out on a slow machine.
SoundId looping(SoundPool& pool, const std::shared_ptr<AudioClip>& clip,
                SoundGroup group = SoundGroup::Sound) {
    return pool.play(clip, group, 1.0f, true);
}

TEST(SoundPool, OpensOnTheDummyDriverHeadless) {
    SoundPool pool(testing::headless_options());
    EXPECT_FALSE(pool.silent());
    EXPECT_EQ(pool.driver(), "dummy");
    EXPECT_EQ(SoundPool::current(), &pool);
}

// Three passes give nine ids. Each pass stops its own Sound item, so later passes can start on a
// channel that was used before, where a recycled id would show up. Distinct and sorted together
// mean strictly increasing, across all three groups, which therefore draw on one sequence.
TEST(SoundPool, IdsAreFreshForEveryItemAndNeverReused) {
    SoundPool pool(testing::headless_options(2));
    const auto clip = long_clip();
    std::vector<SoundId> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(looping(pool, clip));
        ids.push_back(looping(pool, clip, SoundGroup::Interface));
        ids.push_back(pool.play_music(clip));
        // Each pass adds three ids, so the third from the end is the Sound item just started.
        pool.stop(ids[ids.size() - 3]);
    }
    std::set<SoundId> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_GT(ids.front(), 0);
}

// Three items fill the three channels. Stopping b must take effect before the call returns, with
// no wait for the device, and a second stop of the same id reports false.
TEST(SoundPool, StopByIdFreesTheChannelAtOnce) {
    SoundPool pool(testing::headless_options(3));
    const auto clip = long_clip();
    const SoundId a = looping(pool, clip), b = looping(pool, clip), c = looping(pool, clip);
    ASSERT_EQ(pool.playing_count(SoundGroup::Sound), 3);

    EXPECT_TRUE(pool.stop(b));
    EXPECT_FALSE(pool.is_playing(b));
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 2);
    EXPECT_FALSE(pool.stop(b));  // already gone

    // The freed channel takes the next sound: nothing else is pushed out.
    auto log = LogCapture::attach();
    const SoundId d = looping(pool, clip);
    EXPECT_TRUE(pool.is_playing(a));
    EXPECT_TRUE(pool.is_playing(c));
    EXPECT_TRUE(pool.is_playing(d));
    EXPECT_FALSE(pool.is_playing(b));  // the channel's new item does not answer for the old id
    EXPECT_FALSE(log->contains("busy"));
}

// The Interface item is started first and is thus the oldest of all, yet it must survive: age is
// compared only within the group that is full. With two channels, starting c pushes out a and
// leaves b.
TEST(SoundPool, AFullGroupStopsItsOldestItemOnly) {
    SoundPool pool(testing::headless_options(2));
    const auto clip = long_clip();
    const SoundId ui = looping(pool, clip, SoundGroup::Interface);
    const SoundId a = looping(pool, clip), b = looping(pool, clip);
    auto log = LogCapture::attach();
    const SoundId c = looping(pool, clip);
    EXPECT_TRUE(log->contains("every sound channel is busy"));
    EXPECT_FALSE(pool.is_playing(a));
    EXPECT_TRUE(pool.is_playing(b));
    EXPECT_TRUE(pool.is_playing(c));
    EXPECT_TRUE(pool.is_playing(ui));
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 2);
}

// Stopping the Music group must also reset music_id, so callers do not hold on to the id of a
// track that has ended.
TEST(SoundPool, GroupsStopApart) {
    SoundPool pool(testing::headless_options());
    const auto clip = long_clip();
    const SoundId s = looping(pool, clip), ui = looping(pool, clip, SoundGroup::Interface);
    const SoundId m = pool.play_music(clip);
    pool.stop_group(SoundGroup::Sound);
    EXPECT_FALSE(pool.is_playing(s));
    EXPECT_TRUE(pool.is_playing(ui));
    EXPECT_TRUE(pool.is_playing(m));
    pool.stop_group(SoundGroup::Music);
    EXPECT_FALSE(pool.is_playing(m));
    EXPECT_EQ(pool.music_id(), kNoSound);
    EXPECT_TRUE(pool.is_playing(ui));
}

// The new track fades in while the one before fades out; a track that is still silent (its
// fade-in has just begun) stops at once instead. So at most two tracks ever play.
TEST(SoundPool, OneMusicTrackReplacesTheOther) {
    // Real time passes between these calls, so how far each fade has come is not fixed. By the
    // third track the first must be gone, while the second may be fading or already stopped; hence
    // the upper bound of 2 instead of an exact count.
    SoundPool pool(testing::headless_options());
    const auto clip = long_clip("bgm");
    const SoundId first = pool.play_music(clip);
    EXPECT_EQ(pool.music_id(), first);
    const SoundId second = pool.play_music(clip);
    EXPECT_EQ(pool.music_id(), second);
    EXPECT_TRUE(pool.is_playing(second));
    const SoundId third = pool.play_music(clip);
    EXPECT_EQ(pool.music_id(), third);
    EXPECT_FALSE(pool.is_playing(first));
    EXPECT_LE(pool.playing_count(SoundGroup::Music), 2);

    pool.stop_music();
    // The current id is cleared at once, even if the track itself is still fading out.
    EXPECT_EQ(pool.music_id(), kNoSound);
    pool.stop(third);  // a fading track stops at once by id
    EXPECT_FALSE(pool.is_playing(third));
    // The result is not checked because the second track may have finished before this call; only
    // the empty group afterwards matters.
    pool.stop(second);
    EXPECT_EQ(pool.playing_count(SoundGroup::Music), 0);
}

// Each of the three refusals returns kNoSound and logs one line. The last two calls come after the
// count, so it says nothing about whether they log.
TEST(SoundPool, RefusesNothingToPlayAndMusicOnTheSoundPath) {
    SoundPool pool(testing::headless_options());
    auto log = LogCapture::attach();
    EXPECT_EQ(pool.play(nullptr), kNoSound);
    EXPECT_EQ(pool.play_music(nullptr), kNoSound);
    EXPECT_EQ(pool.play(long_clip(), SoundGroup::Music), kNoSound);
    EXPECT_EQ(log->size(), 3u);
    EXPECT_FALSE(pool.stop(kNoSound));
    EXPECT_FALSE(pool.is_playing(kNoSound));
}

// Volumes are held to the range 0 to 1: 1.5 is kept as 1, -1 as 0, and 0.25 passes unchanged. The
// master volume and every group must follow the same rule.
TEST(SoundPool, VolumesAreKeptClamped) {
    SoundPool pool(testing::headless_options());
    struct Case {
        float set;
        float kept;
    };
    for (const Case c : {Case{0.25f, 0.25f}, Case{1.5f, 1.0f}, Case{-1.0f, 0.0f}}) {
        pool.set_master_volume(c.set);
        EXPECT_FLOAT_EQ(pool.master_volume(), c.kept);
        for (SoundGroup g : {SoundGroup::Music, SoundGroup::Sound, SoundGroup::Interface}) {
            pool.set_volume(g, c.set);
            EXPECT_FLOAT_EQ(pool.volume(g), c.kept);
        }
    }
}

// A paused item still counts as playing, so is_playing tells whether an item exists, not whether
// it can be heard. The item started during the pause has to be known under its id both before and
// after resuming.
TEST(SoundPool, PauseKeepsItemsAndStartsNewOnesPaused) {
    SoundPool pool(testing::headless_options());
    const auto clip = long_clip();
    const SoundId a = looping(pool, clip);
    pool.pause_all();
    EXPECT_TRUE(pool.paused());
    EXPECT_TRUE(pool.is_playing(a));
    const SoundId b = looping(pool, clip);
    EXPECT_TRUE(pool.is_playing(b));
    pool.resume_all();
    EXPECT_FALSE(pool.paused());
    EXPECT_TRUE(pool.is_playing(a));
    EXPECT_TRUE(pool.is_playing(b));
}

TEST(SilentPool, NoDeviceLogsOnceAndAnswersWithoutSound) {
    // Attached before the pool is built, because the message comes from its constructor.
    auto log = LogCapture::attach();
    SoundPoolOptions options;
    options.device.driver = "no-such-driver";
    SoundPool pool(options);
    EXPECT_TRUE(pool.silent());
    EXPECT_EQ(pool.driver(), "");
    EXPECT_EQ(log->count("running silent"), 1u);

    const auto clip = long_clip();
    const SoundId a = looping(pool, clip);
    const SoundId b = pool.play_music(clip);
    // Ids are still handed out and still increase without a device, so a positive id is no proof
    // that anything sounds; is_playing and stop both answer false for it.
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_FALSE(pool.is_playing(a));
    EXPECT_FALSE(pool.stop(a));
    EXPECT_EQ(pool.music_id(), kNoSound);
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 0);
    // Volume and pause settings are remembered even though there is nothing to apply them to, so
    // callers need no special case for a silent pool.
    pool.set_volume(SoundGroup::Sound, 0.5f);
    EXPECT_FLOAT_EQ(pool.volume(SoundGroup::Sound), 0.5f);
    pool.pause_all();
    EXPECT_TRUE(pool.paused());
}

// Only one pool at a time gets the device. The second is built while the first is open, logs why
// it is silent, and does not become current.
TEST(SilentPool, ASecondPoolRunsSilentAndTheFirstKeepsPlaying) {
    SoundPool first(testing::headless_options());
    const auto clip = long_clip();
    const SoundId a = looping(first, clip);
    auto log = LogCapture::attach();
    {
        SoundPool second(testing::headless_options());
        EXPECT_TRUE(second.silent());
        EXPECT_TRUE(log->contains("another pool is open"));
        EXPECT_EQ(SoundPool::current(), &first);
    }
    // Checked again after the second pool is destroyed: closing it must neither stop the first
    // pool's items nor clear the current pointer.
    EXPECT_TRUE(first.is_playing(a));
    EXPECT_EQ(SoundPool::current(), &first);
}

TEST(SilentPool, AfterThePoolCloses) {
    { SoundPool pool(testing::headless_options()); }
    // The pool was destroyed at the end of its own scope, and current() must not keep pointing to
    // it.
    EXPECT_EQ(SoundPool::current(), nullptr);
}

}  // namespace
}  // namespace pelumo
