// The audio service on the headless sound pool, with clips made in the test: the frame-time
// completion countdown, the playlist, stopping, volumes and recordings read back by URL.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "engine/video/video_fixtures.h"
#include "engine/video/video_player.h"
#include "logic/media/audio_manager.h"
#include "logic/media/sav_wav.h"
#include "tests/server/harness.h"

namespace {

using Hotfix::Manager::AudioManager;
using Clip = AudioManager::Clip;

// A mono 16-bit WAV of `seconds` of silence at 44100 Hz.
std::string wav_bytes(double seconds) {
    // Adding 0.5 before the cast rounds to the nearest sample, so a product just under a whole
    // number does not lose one. For 0.1 s this gives 4410 samples and 8820 data bytes.
    const std::uint32_t samples = static_cast<std::uint32_t>(seconds * 44100 + 0.5);
    const std::uint32_t data = samples * 2;
    std::string out;
    // Both helpers append the integer's bytes as they lie in memory, so the header relies on a
    // little-endian host, the byte order WAV uses.
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36, plus the
    // sample data.
    u32(36 + data);
    out += "WAVEfmt ";
    // The format block is 16 bytes long: PCM (1), one channel, the rate, 88200 bytes per second, 2
    // bytes per frame and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    out.append(data, '\0');
    return out;
}

// Builds the WAV in memory and decodes it with from_bytes. The span only views the local string,
// so it is valid no longer than this call.
Clip make_clip(const std::string& name, double seconds) {
    const std::string bytes = wav_bytes(seconds);
    return pelumo::AudioClip::from_bytes(
        std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()), name);
}

// Wires the audio manager to a pool, platform, HTTP client and frame loop made anew for each test.
// The manager is reached through instance() and not owned here, so TearDown has to take back
// whatever SetUp and the test gave it.
class AudioManagerTest : public ::testing::Test {
protected:
    // `dt` is the simulated time of one frame: at 0.02 a clip of 0.1 s lasts about 5 frames,
    // however fast the machine runs them.
    explicit AudioManagerTest(double dt = 0.02) : loop(dt) {}

    void SetUp() override {
        // Both folders lie inside the temporary directory, so stored volumes and recordings of one
        // test are not seen by the next.
        pelumo::PlatformOptions options;
        options.folders.data_dir = (dir.path() / "data").string();
        options.folders.cache_dir = (dir.path() / "cache").string();
        options.headless = true;
        std::string error;
        platform = pelumo::Platform::open(options, error);
        ASSERT_TRUE(platform) << error;
        pelumo::SoundPoolOptions pool_options;
        pool_options.headless = true;
        pool = std::make_unique<pelumo::SoundPool>(pool_options);
        http = std::make_unique<pelumo::HttpClient>(loop.queue());
        pelumo::Services services;
        services.loop = &loop;
        services.platform = platform.get();
        services.sound = pool.get();
        services.http = http.get();
        pelumo::Services::install(services);
        // The manager's countdowns advance only through this hook. Tests that count frames do so
        // in LateUpdate, which comes after it in the same frame.
        loop.add_hook(pelumo::FramePhase::Update, [] { AudioManager::instance()->Update(); });

        // The first function is the loader with a callback; it notes each path in `loads` and
        // answers inside the call, so these tests need no frames for a clip to arrive. The second
        // looks a clip up by key and leaves no trace in `loads`. Both give null for an unknown
        // name.
        audio().SetClipSource({[this](const std::string& path, bool, HotCallback<Clip> done) {
                                   loads.push_back(path);
                                   done(find(path));
                               },
                               [this](const std::string& key) { return find(key); }});
        log = pelumo::LogCapture::attach();
    }

    void TearDown() override {
        // Test callbacks capture locals by reference, and those are gone once the test body has
        // returned. Playback is therefore stopped with `false`, which makes StopAllPlayingSound
        // drop the pending completions instead of running them.
        audio().StopSoundArray(false);
        audio().StopAllPlayingSound(false);
        audio().TryToStopRecordSound();
        // The functions set in SetUp hold `this`, so they are replaced before the fixture is
        // destroyed.
        audio().SetClipSource({});
        // The installed services are plain pointers to this fixture's members, so they are cleared
        // before the first of those members, the HTTP client, is destroyed.
        pelumo::Services::clear();
        http.reset();
    }

    // A key that is not in `clips` yields null, which is how a test plays a missing voice: it just
    // does not add the clip.
    Clip find(const std::string& key) {
        auto it = clips.find(key);
        return it == clips.end() ? nullptr : it->second;
    }
    AudioManager& audio() { return *AudioManager::instance(); }
    // Runs frames until `done` holds: at most `limit` frames, or without a limit for up to ten
    // seconds of real time (the HTTP worker may be slow on a loaded machine).
    int frames_until(const std::function<bool()>& done, int limit = -1) {
        // `done` is checked after each frame, so in the mode without a limit a frame runs even if
        // the condition already holds. The result is the number of the frame that met it, counted
        // from 1, or -1 when frames or time run out. A `done` that stays false with a limit of 80
        // simply runs 80 frames, 1.6 s at the default frame time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int n = 1; limit < 0 ? std::chrono::steady_clock::now() < until : n <= limit; ++n) {
            loop.run_frame();
            if (done())
                return n;
        }
        return -1;
    }

    // Members are destroyed in reverse order, so the folder outlives all that may use files in it,
    // and the loop outlives the HTTP client that was given its queue.
    pelumo::server::testing::TempDir dir;
    pelumo::FrameLoop loop;
    std::unique_ptr<pelumo::Platform> platform;
    std::unique_ptr<pelumo::SoundPool> pool;
    std::unique_ptr<pelumo::HttpClient> http;
    // Each test fills this before it plays anything; the name given to the manager must match the
    // key exactly.
    std::map<std::string, Clip> clips;
    // The paths asked of the callback loader, in call order, including those that were not found.
    std::vector<std::string> loads;
    std::shared_ptr<pelumo::LogCapture> log;
};

// The same set-up at 30 frames per second. 1/30 has no exact binary value, so a countdown may need
// one frame more than the division suggests.
class AudioManagerAt30Fps : public AudioManagerTest {
protected:
    AudioManagerAt30Fps() : AudioManagerTest(1.0 / 30) {}
};

TEST_F(AudioManagerAt30Fps, VoiceCompletesOnTheFirstFrameAfterItsLength) {
    clips["v"] = make_clip("v", 2.0);
    int completed_at = -1, frame = 0;
    std::string key;
    // This counts finished frames, so a completion in the Update phase of frame 61 still reads 60;
    // hence the `+ 1` in the callback.
    loop.add_hook(pelumo::FramePhase::LateUpdate, [&] { ++frame; });
    const int id = audio().PlaySoundWithKey("v", [&](const std::string& k) {
        completed_at = frame + 1;  // runs in the Update phase, before this frame's LateUpdate
        key = k;
    });
    ASSERT_GE(id, 0);
    frames_until([&] { return completed_at >= 0; });
    // 2.0 s are 60 frames; the countdown reaches zero in frame 60 (61 with rounding), and the
    // completion runs on the next frame.
    EXPECT_GE(completed_at, 61);
    EXPECT_LE(completed_at, 62);
    EXPECT_EQ(key, "v");
}

// Both voices have the same length and start before the same frame, so both countdowns run out
// together. The manager still runs one completion per frame, in the order the voices were started.
TEST_F(AudioManagerTest, TwoVoicesEndingInOneFrameCompleteOnTwoFrames) {
    clips["a"] = make_clip("a", 0.5);
    clips["b"] = make_clip("b", 0.5);
    int frame = 0;
    std::vector<std::pair<std::string, int>> done;
    loop.add_hook(pelumo::FramePhase::LateUpdate, [&] { ++frame; });
    // The counter lags by one inside Update, but only the difference between the two values is
    // checked, so no correction is needed.
    audio().PlaySoundWithKey("a", [&](const std::string& k) { done.emplace_back(k, frame); });
    audio().PlaySoundWithKey("b", [&](const std::string& k) { done.emplace_back(k, frame); });
    frames_until([&] { return done.size() == 2; });
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].first, "a");
    EXPECT_EQ(done[1].first, "b");
    EXPECT_EQ(done[1].second, done[0].second + 1);
}

// A voice without a clip returns -1 and runs its callback before the call returns, so a caller
// waiting for the end is not left hanging. No frame is run in this test.
TEST_F(AudioManagerTest, MissingVoicesCompleteInsideTheCall) {
    int plain = 0;
    std::string keyed;
    EXPECT_EQ(audio().PlaySound("missing", [&] { ++plain; }), -1);
    EXPECT_EQ(audio().PlaySoundWithKey("gone", [&](const std::string& k) { keyed = k; }), -1);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(keyed, "gone");
    int ended = 0;
    // With no playable entry the list runs through at once and reports its end a single time, not
    // once per key.
    audio().PlaySoundArray({"x", "y", "z"}, [&] { ++ended; });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(audio().cacheSoundID, -1);
    // `finished` copies `started`, so it becomes true only if the start callback ran before the
    // end callback.
    bool started = false, finished = false;
    audio().AsynPlaySound(
        "nothing", [&] { started = true; }, [&] { finished = started; });
    EXPECT_TRUE(finished);
}

TEST_F(AudioManagerTest, PlaylistPlaysInOrderAndEndsOnce) {
    clips["p1"] = make_clip("p1", 0.1);
    clips["p2"] = make_clip("p2", 0.1);
    int ended = 0;
    audio().PlaySoundArray({"p1", "missing", "p2"}, [&] { ++ended; });
    const int first = audio().cacheSoundID;
    // The first entry plays as soon as the call returns, without a frame in between; the later
    // ones need frames.
    EXPECT_TRUE(pool->is_playing(first));
    frames_until([&] { return ended > 0; });
    EXPECT_EQ(ended, 1);
    EXPECT_NE(audio().cacheSoundID, first);
    EXPECT_EQ(audio().cacheSoundID, -1);
    EXPECT_TRUE(log->contains("p2语音播放结束"));
    // A missing clip adds nothing to the length: 0.1 + 0 + 0.1 = 0.2.
    EXPECT_FLOAT_EQ(audio().GetArraySoundLength({"p1", "missing", "p2"}), 0.2f);
}

TEST_F(AudioManagerTest, ReplacedPlaylistStopsWithoutItsEndCallback) {
    // At 1.0 s this clip is still playing when the list is replaced after a single frame of 0.02
    // s.
    clips["old1"] = make_clip("old1", 1.0);
    clips["old2"] = make_clip("old2", 0.1);
    clips["new1"] = make_clip("new1", 0.1);
    int old_ended = 0, new_ended = 0;
    audio().PlaySoundArray({"old1", "old2"}, [&] { ++old_ended; });
    const int old_id = audio().cacheSoundID;
    loop.run_frame();
    audio().PlaySoundArray({"new1"}, [&] { ++new_ended; });
    EXPECT_FALSE(pool->is_playing(old_id));
    // The only new entry is already playing, so an empty queue also shows that "old2" was thrown
    // out.
    EXPECT_EQ(audio().cacheWaitingSounds.size(), 0u);
    frames_until([&] { return new_ended > 0; });
    loop.run_frame();
    EXPECT_EQ(new_ended, 1);
    EXPECT_EQ(old_ended, 0);
    // Only a few frames have passed, too few for the 1.0 s of "old1" to run out, so `old_ended`
    // alone would not reveal an entry left behind. The empty list does.
    EXPECT_EQ(audio()._audioActionList.size(), 0u);
}

// The end callback runs inside the call, as for a list of missing voices, but the empty list is
// also logged.
TEST_F(AudioManagerTest, EmptyPlaylistLogsAndEndsAtOnce) {
    int ended = 0;
    audio().PlaySoundArray({}, [&] { ++ended; });
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(log->contains("没有语音集合"));
}

TEST_F(AudioManagerTest, StopAllRunsPendingCompletionsLastStartedFirstOnlyWhenAsked) {
    clips["a"] = make_clip("a", 1.0);
    clips["b"] = make_clip("b", 1.0);
    std::vector<std::string> done;
    auto record = [&](const std::string& k) { done.push_back(k); };
    audio().PlaySoundWithKey("a", record);
    audio().PlaySoundWithKey("b", record);
    audio().StopAllPlayingSound(false);
    // 80 frames are 1.6 s, longer than either 1.0 s clip, so a completion that was still pending
    // would have run by then.
    frames_until([] { return false; }, 80);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(pool->playing_count(pelumo::SoundGroup::Sound), 0);

    audio().PlaySoundWithKey("a", record);
    audio().PlaySoundWithKey("b", record);
    // With `true` the completions run inside the call, from the newest voice back to the oldest:
    // "b", then "a".
    audio().StopAllPlayingSound(true);
    EXPECT_EQ(done, (std::vector<std::string>{"b", "a"}));
    // The clips' own time passes once more, to show that a completion run by the stop does not run
    // a second time.
    frames_until([] { return false; }, 80);
    EXPECT_EQ(done.size(), 2u);
}

TEST_F(AudioManagerTest, StoppingOneVoice) {
    clips["a"] = make_clip("a", 1.0);
    std::vector<std::string> done;
    // The same clip plays twice under different ids. Both callbacks receive the key "a", so the
    // "!" added by the second one tells them apart.
    const int silent =
        audio().PlaySoundWithKey("a", [&](const std::string& k) { done.push_back(k); });
    const int loud =
        audio().PlaySoundWithKey("a", [&](const std::string& k) { done.push_back(k + "!"); });
    audio().StopPlayingSound(silent, false);
    audio().StopPlayingSound(loud, true);
    EXPECT_EQ(done, std::vector<std::string>{"a!"});
    EXPECT_FALSE(pool->is_playing(silent));
    // An id that matches no voice is only logged.
    audio().StopPlayingSound(12345, false);
    EXPECT_TRUE(log->contains("没有能找到语音：12345"));
}

TEST_F(AudioManagerTest, VolumesAreStoredAndAppliedAtStart) {
    // The defaults, read before this test sets any volume.
    EXPECT_FLOAT_EQ(audio().GetMainVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio().GetRecordVolume(), 0.5f);
    // Zero is the telling value: it must survive as a stored volume and not be taken for "not
    // set", which would bring back a default.
    audio().SetMusicVolume(0.0f);
    // This one setting drives two groups of the pool, Interface and Sound; each is checked once
    // below.
    audio().SetSoundVolume(0.25f);
    audio().SetMainVolume(0.5f);
    EXPECT_FLOAT_EQ(pool->volume(pelumo::SoundGroup::Music), 0.0f);
    EXPECT_FLOAT_EQ(pool->volume(pelumo::SoundGroup::Interface), 0.25f);
    // The pool is changed behind the manager's back, so the values seen after Start() can only
    // come from what the manager had kept.
    pool->set_volume(pelumo::SoundGroup::Music, 1.0f);
    pool->set_volume(pelumo::SoundGroup::Sound, 1.0f);
    pool->set_master_volume(1.0f);
    audio().Start();
    EXPECT_FLOAT_EQ(pool->volume(pelumo::SoundGroup::Music), 0.0f);
    EXPECT_FLOAT_EQ(pool->volume(pelumo::SoundGroup::Sound), 0.25f);
    EXPECT_FLOAT_EQ(pool->master_volume(), 0.5f);
    // The fallback of -1 is no volume used here, so a missing entry cannot pass for a stored one.
    // The record volume is found in the settings although this test never sets it.
    EXPECT_FLOAT_EQ(platform->settings().get_float("Pelumo_Music_Volume", -1), 0.0f);
    EXPECT_FLOAT_EQ(platform->settings().get_float("Pelumo_Record_Volume", -1), 0.5f);
}

TEST_F(AudioManagerTest, MusicAndInterfaceSoundsLoadOnDemand) {
    clips["bgm0"] = make_clip("bgm0", 1.0);
    clips["handclick"] = make_clip("handclick", 0.2);
    audio().PlayBackgroundMusic("bgm0");
    EXPECT_NE(pool->music_id(), pelumo::kNoSound);
    audio().PlayUISound("handclick", true);
    EXPECT_EQ(pool->playing_count(pelumo::SoundGroup::Interface), 1);
    audio().PlayUISound("nosuch", false);
    EXPECT_TRUE(log->contains("can not find clip:nosuch"));
    audio().StopBackgroundMusic();
    EXPECT_EQ(pool->music_id(), pelumo::kNoSound);
    // Each name went through the callback loader exactly once, the missing one too.
    EXPECT_EQ(loads, (std::vector<std::string>{"bgm0", "handclick", "nosuch"}));
}

TEST_F(AudioManagerTest, RecordingsAreFoundWithOrWithoutTheirEnding) {
    const auto data = platform->device().data_folder();
    std::ofstream(data / "rec1.wav") << wav_bytes(0.1);
    std::ofstream(data / "rec2.WAV") << wav_bytes(0.1);
    EXPECT_TRUE(audio().CheckRecordSound("rec1"));
    EXPECT_TRUE(audio().CheckRecordSound("rec1.wav"));
    EXPECT_TRUE(audio().CheckRecordSound("rec2.WAV"));
    // A bare name gets ".wav" in lower case, so "rec2" does not match "rec2.WAV". This needs a
    // file system that tells case apart.
    EXPECT_FALSE(audio().CheckRecordSound("rec2"));
    EXPECT_FALSE(audio().CheckRecordSound("rec3"));
}

TEST_F(AudioManagerTest, RecordingPlaysThroughTheHttpClientAndCompletesWithItsUrl) {
    const auto data = platform->device().data_folder();
    std::ofstream(data / "take.wav", std::ios::binary) << wav_bytes(0.3);
    std::string done;
    audio().PlaySaveRecordSound("take", [&](const std::string& url) { done = url; });
    // The expected address is the plain file path with the ending added, although "take" was
    // passed without one.
    const std::string url = data.string() + "/take.wav";
    EXPECT_TRUE(log->contains("try to load path at: " + url));
    // The download runs in real time, so this wait has no frame limit; the id turns non-negative
    // once the recording plays.
    ASSERT_GT(frames_until([&] { return audio().cacheRecordID >= 0; }), 0);
    EXPECT_TRUE(pool->is_playing(audio().cacheRecordID));
    EXPECT_TRUE(done.empty());
    ASSERT_GT(frames_until([&] { return !done.empty(); }), 0);
    EXPECT_EQ(done, url);

    // A second playback stops the first at once, without its callback.
    int first = 0;
    audio().PlaySaveRecordSound("take.wav", [&](const std::string&) { ++first; });
    frames_until([&] { return audio().cacheRecordID >= 0; });
    const int playing = audio().cacheRecordID;
    audio().PlaySaveRecordSound("take", {});
    EXPECT_FALSE(pool->is_playing(playing));
    // 40 frames are 0.8 s, well past the 0.3 s recording, so a late callback of the first playback
    // would show up.
    frames_until([] { return false; }, 40);
    EXPECT_EQ(first, 0);

    std::string failed;
    // A failed download still completes with the URL, so the caller learns that the wait is over;
    // only the log tells the failure apart.
    audio().PlaySaveRecordSound("absent", [&](const std::string& u) { failed = u; });
    ASSERT_GT(frames_until([&] { return !failed.empty(); }), 0);
    EXPECT_EQ(failed, data.string() + "/absent.wav");
    EXPECT_TRUE(log->contains("读取声音文件网络错误失败:"));

    // This file is fetched without trouble but is no sound, which gives a different message from
    // the failed download.
    std::ofstream(data / "bad.wav") << "not a sound";
    // Without this the next wait would end at once on the URL left from the absent file.
    failed.clear();
    audio().PlaySaveRecordSound("bad", [&](const std::string& u) { failed = u; });
    ASSERT_GT(frames_until([&] { return !failed.empty(); }), 0);
    EXPECT_TRUE(log->contains("没有声音资源：" + data.string() + "/bad.wav"));
}

}  // namespace

namespace {

TEST_F(AudioManagerTest, TheRecordVolumeIsTheRecordingGainTimesTen) {
    audio().SetRecordVolume(0.8f);
    EXPECT_FLOAT_EQ(Tool::SavWav::MultiTime, 8.0f);
    // MultiTime is static and keeps its value after the test, so the last call leaves 5.0, the
    // gain of the default record volume.
    audio().SetRecordVolume(0.5f);
    EXPECT_FLOAT_EQ(Tool::SavWav::MultiTime, 5.0f);
}

TEST_F(AudioManagerTest, RecordingNamesThatLeaveTheFolderAreRefused) {
    // The file exists one level above the data folder, so "not found" would be no excuse for the
    // check to fail.
    std::ofstream(dir.path() / "outside.wav", std::ios::binary) << wav_bytes(0.1);
    EXPECT_FALSE(audio().CheckRecordSound("../outside"));
    std::string done;
    // The refusal comes before any URL is made, so the callback gets the name just as it was
    // passed, inside the call.
    audio().PlaySaveRecordSound("../outside", [&](const std::string& name) { done = name; });
    EXPECT_EQ(done, "../outside") << "the caller hears at once";
    EXPECT_EQ(audio().cacheRecordID, -1);
    // One line comes from CheckRecordSound and one from PlaySaveRecordSound.
    EXPECT_EQ(log->count("refused the recording file name \"../outside\""), 2u);
}

// The one video player runs on the run's frame loop and plays its sound on the sound channel.
TEST_F(AudioManagerTest, TheVideoPlayerIsSharedAndRunsOnTheFrameLoop) {
    pelumo::testing::TempDir videos;
    const std::string file = pelumo::testing::make_video(videos, "clip.mp4", "160x90", 0.2);
    auto player = audio().GetMediaPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player, audio().GetMediaPlayer());
    EXPECT_EQ(player->name(), "VideoPlayer");
    std::vector<pelumo::VideoEvent> events;
    const auto id = player->add_listener(
        [&](pelumo::VideoPlayer&, pelumo::VideoEvent e) { events.push_back(e); });
    player->open(file);
    // Events arrive while frames run. The wait looks at the latest event only, and tests for an
    // empty list first because back() needs an element.
    ASSERT_GT(frames_until([&] {
                  return !events.empty() && events.back() == pelumo::VideoEvent::FirstFrameReady;
              }),
              0);
    player->play();
    EXPECT_EQ(pool->playing_count(pelumo::SoundGroup::Sound), 1);
    ASSERT_GT(frames_until([&] { return events.back() == pelumo::VideoEvent::FinishedPlaying; }),
              0);
    // The listener writes to the local `events` while the player is shared with the audio service,
    // so it is removed before the vector goes out of scope.
    player->remove_listener(id);
    player->close();
}

}  // namespace
