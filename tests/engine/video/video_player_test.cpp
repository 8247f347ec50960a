// The video player on real files made with ffmpeg: events and their order, pictures at the
// times they are due, pause, stop and replay, the sound track in the pool, and files that do not
// play. On the simulated clock, so the picture at a given time is the same on every run.
#include "engine/video/video_player.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/video/video_fixtures.h"

namespace pelumo {
namespace {

using testing::TempDir;

struct Recorder {
    std::vector<VideoEvent> events;
    // The listener keeps this Recorder's address, so a Recorder must stay where it is once
    // attached.
    void attach(VideoPlayer& p) {
        p.add_listener([this](VideoPlayer&, VideoEvent e) { events.push_back(e); });
    }
    int count(VideoEvent e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }
};

VideoPlayerOptions sim(SoundPool* pool = nullptr) {
    VideoPlayerOptions o;
    // Time moves only by the seconds handed to update, so a slow machine sees the same pictures as
    // a fast one. Without a pool the player runs with no sound output.
    o.follow_clock = true;
    o.sound = pool;
    return o;
}

// The colour in the middle of the player's picture: 'r', 'b' or '?'.
char colour(const VideoPlayer& p) {
    // No texture gives '-', so a failed check tells a missing picture from a wrong colour.
    if (!p.texture())
        return '-';
    const Color c = p.texture()->pixel(p.width() / 2, p.height() / 2);
    // Lossy coding does not bring pure red or blue back exactly, so wide limits are used instead
    // of equality.
    if (c.r > 0.7f && c.b < 0.3f)
        return 'r';
    if (c.b > 0.7f && c.r < 0.3f)
        return 'b';
    return '?';
}

void run(VideoPlayer& p, double seconds) {
    // Adding 0.5 rounds to the nearest whole step. Without it a quotient such as 44.999 would be
    // cut to 44 updates instead of 45, and the checks close to a picture's end would shift.
    for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) p.update(0.02);
}

class Formats : public ::testing::TestWithParam<const char*> {};

TEST_P(Formats, OpensWithoutStartingThenPlaysItsPicturesInTimeAndFinishes) {
    TempDir dir;
    const std::string file = testing::make_video(dir, std::string("clip.") + GetParam());
    VideoPlayer p("VideoPlayer", sim());
    Recorder r;
    r.attach(p);
    p.open(file);
    EXPECT_EQ(p.state(), VideoPlayer::State::Opening);
    // A single update must both finish the opening and bring the first picture, in that order of
    // events.
    p.update(0.02);
    ASSERT_EQ(r.events, (std::vector{VideoEvent::ReadyToPlay, VideoEvent::FirstFrameReady}));
    EXPECT_EQ(p.state(), VideoPlayer::State::Prepared);
    EXPECT_EQ(p.width(), 160);
    EXPECT_EQ(p.height(), 90);
    EXPECT_NEAR(p.duration(), 2.0, 0.1);
    EXPECT_EQ(colour(p), 'r');
    // Fifty updates pass while the player is only prepared, and its time must not move.
    run(p, 1.0);
    EXPECT_EQ(p.time(), 0.0) << "not started";

    p.play();
    EXPECT_EQ(r.events.back(), VideoEvent::Started);
    // At 0.9 s the clip is still in its red second; 0.2 s more makes 1.1 s, inside the blue one.
    run(p, 0.9);
    EXPECT_EQ(colour(p), 'r');
    run(p, 0.2);
    EXPECT_EQ(colour(p), 'b');
    EXPECT_EQ(r.count(VideoEvent::FinishedPlaying), 0);
    // The total is now 0.9 + 0.2 + 0.88 = 1.98 s. The fiftieth picture lasts from 1.96 to 2.00 s,
    // so the end is not reached yet; the next 0.1 s makes 2.08 s and passes it.
    run(p, 0.88);
    EXPECT_EQ(r.count(VideoEvent::FinishedPlaying), 0) << "before the last picture's end";
    run(p, 0.1);
    EXPECT_EQ(r.count(VideoEvent::FinishedPlaying), 1);
    EXPECT_EQ(p.state(), VideoPlayer::State::Finished);
    // Two seconds at 25 pictures a second make 50, so a skipped picture or one counted twice would
    // show here.
    EXPECT_EQ(p.frames_shown(), 50u);
    EXPECT_EQ(colour(p), 'b') << "the last picture stays";
    EXPECT_EQ(r.count(VideoEvent::Stalled), 0);
    EXPECT_EQ(r.count(VideoEvent::FirstFrameReady), 1);
}

// The parameter becomes the file's extension, from which make_video picks the codecs.
INSTANTIATE_TEST_SUITE_P(Video, Formats, ::testing::Values("mp4", "webm"));

TEST(VideoPlayer, PauseHoldsThePictureStopRewindsAndPlayAfterTheEndStartsAgain) {
    TempDir dir;
    const std::string file = testing::make_video(dir, "clip.mp4");
    VideoPlayer p("VideoPlayer", sim());
    Recorder r;
    r.attach(p);
    p.open(file, true);  // plays once ready
    p.update(0.02);
    EXPECT_EQ(r.events, (std::vector{VideoEvent::ReadyToPlay, VideoEvent::FirstFrameReady,
                                     VideoEvent::Started}));
    // 1.2 s is past the change of colour at 1 s, so the held picture must be blue.
    run(p, 1.2);
    p.pause();
    const double at = p.time();
    // Were the clock still running, 1.2 + 2.0 s would pass the 2 s end and send FinishedPlaying.
    run(p, 2.0);
    EXPECT_EQ(p.time(), at);
    EXPECT_EQ(colour(p), 'b');
    EXPECT_EQ(r.count(VideoEvent::FinishedPlaying), 0);

    p.stop();
    // The time is back at zero right after stop; the first picture is looked for after one more
    // update.
    EXPECT_EQ(p.time(), 0.0);
    p.update(0.02);
    EXPECT_EQ(colour(p), 'r') << "the first picture again";
    p.play();
    run(p, 2.1);
    EXPECT_EQ(r.count(VideoEvent::FinishedPlaying), 1);
    p.play();
    // The three starts are the automatic one after open, the one after stop and this one after the
    // end.
    EXPECT_EQ(r.count(VideoEvent::Started), 3);
    p.update(0.02);
    EXPECT_EQ(colour(p), 'r');
    run(p, 2.1);
    EXPECT_EQ(r.count(VideoEvent::FinishedPlaying), 2);
}

TEST(VideoPlayer, CloseSendsClosingAndARemovedListenerHearsNothing) {
    TempDir dir;
    const std::string file = testing::make_video(dir, "clip.mp4");
    VideoPlayer p("VideoPlayer", sim());
    Recorder kept, removed;
    kept.attach(p);
    const auto id =
        p.add_listener([&](VideoPlayer&, VideoEvent e) { removed.events.push_back(e); });
    EXPECT_EQ(p.listener_count(), 2u);
    // The listener goes before open, so it must miss the whole run of events, from the first to
    // Closing.
    p.remove_listener(id);
    EXPECT_EQ(p.listener_count(), 1u);
    p.open(file);
    p.update(0.02);
    p.play();
    p.close();
    EXPECT_EQ(kept.events.back(), VideoEvent::Closing);
    EXPECT_EQ(p.state(), VideoPlayer::State::Closed);
    EXPECT_TRUE(removed.events.empty());
    p.play();  // nothing open: nothing happens
    p.update(0.02);
    EXPECT_EQ(kept.events.back(), VideoEvent::Closing);
}

TEST(VideoPlayer, AListenerMayCloseThePlayerFromAnEvent) {
    TempDir dir;
    // Two parts of 0.2 s make a 0.4 s clip, so the 1 s run below passes its end and goes on
    // updating a closed player.
    const std::string file = testing::make_video(dir, "clip.mp4", "160x90", 0.2);
    VideoPlayer p("VideoPlayer", sim());
    Recorder r;
    r.attach(p);
    // This listener calls stop and close while the player is still sending FinishedPlaying, so the
    // player must bear a change of state in the middle of its own update. The Recorder must still
    // get Closing last.
    p.add_listener([](VideoPlayer& self, VideoEvent e) {
        if (e == VideoEvent::FinishedPlaying) {
            self.stop();
            self.close();
        }
    });
    p.open(file, true);
    run(p, 1.0);
    EXPECT_EQ(r.events.back(), VideoEvent::Closing);
    EXPECT_EQ(p.state(), VideoPlayer::State::Closed);
}

TEST(VideoPlayer, TheSoundTrackPlaysInTheSoundGroupWhilePlaying) {
    TempDir dir;
    const std::string file = testing::make_video(dir, "clip.mp4");
    SoundPoolOptions po;
    po.headless = true;
    SoundPool pool(po);
    VideoPlayer p("VideoPlayer", sim(&pool));
    p.open(file);
    p.update(0.02);
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 0) << "not before play";
    p.play();
    // The count is read straight after play and pause, with no update between, so both must act on
    // the pool at once.
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 1);
    p.pause();
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 0);
    p.play();
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 1) << "resumed from where it paused";
    run(p, 2.1);
    EXPECT_EQ(p.state(), VideoPlayer::State::Finished);
    EXPECT_EQ(pool.playing_count(SoundGroup::Sound), 0);
}

struct BadFile {
    const char* label;
    // The file is made inside the test's body, because the directory it goes into exists only
    // while that test runs.
    std::function<std::string(const TempDir&)> make;
};

class BadFiles : public ::testing::TestWithParam<BadFile> {};

// A file that does not open or holds no picture ends in Error with a log line; nothing else.
TEST_P(BadFiles, EndInAnErrorWithALogLine) {
    TempDir dir;
    const std::string file = GetParam().make(dir);
    // The capture still gets the lines while stderr is switched off, so the expected failure can
    // be checked without cluttering the test output.
    auto log = LogCapture::attach();
    Log::set_stderr(false);
    VideoPlayer p("VideoPlayer", sim());
    Recorder r;
    r.attach(p);
    p.open(file, true);
    run(p, 0.1);
    Log::set_stderr(true);
    // The whole list is compared: although open was asked to play, neither ReadyToPlay nor Started
    // may appear, and Error must come just once over the five updates.
    EXPECT_EQ(r.events, (std::vector{VideoEvent::Error}));
    EXPECT_EQ(p.state(), VideoPlayer::State::Failed);
    EXPECT_TRUE(log->contains("video: " + file + " does not play"));
    EXPECT_EQ(p.texture(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Video, BadFiles,
    ::testing::Values(BadFile{"missing", [](const TempDir& d) { return d.file("none.mp4"); }},
                      BadFile{"garbage",
                              [](const TempDir& d) {
                                  return d.write("junk.mp4", std::string(5000, '\x5a'));
                              }},
                      BadFile{"header_only",
                              [](const TempDir& d) {
                                  return testing::truncated_copy(testing::make_video(d, "c.mp4"),
                                                                 d.file("t.mp4"), 0.02);
                              }}),
    [](const auto& info) { return std::string(info.param.label); });

// A file cut short plays what it holds and then finishes, with a warning.
TEST(VideoPlayer, ATruncatedFilePlaysWhatItHoldsAndFinishes) {
    TempDir dir;
    // make_video writes MP4 with +faststart, which puts the index at the front. The first half
    // therefore still has it and can be opened; with the index at the end, the cut would have
    // removed it.
    const std::string file = testing::truncated_copy(
        testing::make_video(dir, "clip.mp4", "320x180"), dir.file("cut.mp4"), 0.5);
    Log::set_stderr(false);
    VideoPlayer p("VideoPlayer", sim());
    Recorder r;
    r.attach(p);
    p.open(file, true);
    // 3 s is longer than the uncut 2 s clip, so the player has time to finish whatever is left.
    run(p, 3.0);
    Log::set_stderr(true);
    EXPECT_EQ(r.count(VideoEvent::FinishedPlaying), 1);
    EXPECT_GT(p.frames_shown(), 0u);
    // The uncut clip has 50 pictures, so fewer proves that the cut reached the picture data.
    EXPECT_LT(p.frames_shown(), 50u);
}

}  // namespace
}  // namespace pelumo
