// The video player: plays one video file at a time into a texture, with its sound track
// through the sound pool. Opening prepares the file without starting it; play, pause, stop
// (back to the start) and close drive it. A worker thread decodes pictures ahead into a bounded
// queue; everything a caller sees (state, texture, events) changes on the main thread in
// update(), which the frame loop calls once per frame when the player is given one.
//
// Events, in the order they come: ReadyToPlay (the file is open and its first picture decoded),
// FirstFrameReady (that picture is in the texture), Started (play() from a stop or pause),
// FinishedPlaying (the last picture has had its time), Stalled (playing, but the decoder has
// fallen behind; sent once per stall), Closing (close(), or a new open() over an open file),
// Error (the file does not open or holds no picture; the log says why).
//
// The player's own clock advances by the frame's delta while it plays, so it runs on the
// simulated clock as on the real one; on the simulated clock (`follow_clock`) a frame whose
// picture is not decoded yet waits for it (bounded), so what is drawn at a given time is the
// same on every run. The sound track is decoded whole when the file opens (videos here are
// short) and played on the sound group of the pool, so the user's sound volume applies to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/sound_pool.h"
#include "engine/gfx/texture.h"

namespace pelumo {

class FrameLoop;

enum class VideoEvent {
    ReadyToPlay,
    FirstFrameReady,
    Started,
    FinishedPlaying,
    Stalled,
    Closing,
    Error
};

std::string_view video_event_name(VideoEvent event);

struct VideoPlayerOptions {
    // Pictures decoded ahead at most.
    std::size_t queue_frames = 6;
    bool follow_clock = false;
    // Longest real time one frame waits for the decoder on the simulated clock, seconds.
    double max_wait = 2.0;
    // Where the sound track plays; null: no sound.
    SoundPool* sound = nullptr;
    SoundGroup sound_group = SoundGroup::Sound;
};

class VideoPlayer {
public:
    enum class State { Closed, Opening, Prepared, Playing, Paused, Finished, Failed };
    using Listener = std::function<void(VideoPlayer&, VideoEvent)>;
    using ListenerId = std::uint64_t;

    // With `loop`, update() runs in every frame's Update phase and follow_clock is taken from
    // the loop's clock.
    explicit VideoPlayer(std::string name, VideoPlayerOptions options = {},
                         FrameLoop* loop = nullptr);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    const std::string& name() const { return name_; }

    // Starts preparing `path` (closing what was open); with `autoplay` it plays once ready.
    void open(const std::string& path, bool autoplay = false);
    // Plays from where it stands (the start after stop() or the end); once prepared, or as
    // soon as it is.
    void play();
    void pause();
    // Stops and goes back to the start; the texture keeps the last picture until the first
    // one is decoded again.
    void stop();
    // Stops and lets go of the file, after the Closing event.
    void close();
    void update(double dt);

    State state() const { return state_; }
    bool is_playing() const { return state_ == State::Playing; }
    bool is_prepared() const;
    const std::string& path() const { return path_; }
    // Seconds from the start of the video to the picture now due.
    double time() const { return clock_; }
    double duration() const { return duration_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The picture now shown; null before the first one.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Pictures put into the texture since the file opened.
    std::uint64_t frames_shown() const { return frames_shown_; }

    ListenerId add_listener(Listener listener);
    void remove_listener(ListenerId id);
    std::size_t listener_count() const { return listeners_.size(); }

private:
    struct Session;

    void emit(VideoEvent event);
    void start_sound();
    void stop_sound();
    void show_due_frames();
    void finish_session();

    std::string name_;
    VideoPlayerOptions options_;
    FrameLoop* loop_ = nullptr;
    std::uint64_t hook_ = 0;
    std::shared_ptr<Session> session_;
    State state_ = State::Closed;
    bool autoplay_ = false;
    bool ready_sent_ = false;
    bool first_frame_sent_ = false;
    bool stalled_ = false;
    bool need_picture_ = true;  // show the next picture at once (after open or stop)
    std::string path_;
    double clock_ = 0.0;
    double shown_until_ = 0.0;  // end of the picture shown last
    double duration_ = 0.0;
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<Texture> texture_;
    std::uint64_t frames_shown_ = 0;
    std::shared_ptr<AudioClip> sound_track_;
    std::vector<std::int16_t> sound_pcm_;
    SoundId sound_id_ = kNoSound;
    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId next_listener_ = 1;
};

}  // namespace pelumo
