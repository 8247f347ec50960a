/*
 * Plays a video with a worker thread that decodes ahead into a bounded queue and a main thread
 * that advances a clock and shows the pictures that are due. The two meet in Session, under its
 * mutex. open() starts the worker, update() moves the state on and reports events, and
 * finish_session() stops and joins the worker. Listeners may close or reopen the player from
 * inside an event, so code that goes on after emit() compares the session first.
 */
#include "engine/video/video_player.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/video/video_decoder.h"

namespace pelumo {

std::string_view video_event_name(VideoEvent event) {
    switch (event) {
        case VideoEvent::ReadyToPlay:
            return "ReadyToPlay";
        case VideoEvent::FirstFrameReady:
            return "FirstFrameReady";
        case VideoEvent::Started:
            return "Started";
        case VideoEvent::FinishedPlaying:
            return "FinishedPlaying";
        case VideoEvent::Stalled:
            return "Stalled";
        case VideoEvent::Closing:
            return "Closing";
        case VideoEvent::Error:
            return "Error";
    }
    return "";
}

// What the main thread and the decoding thread share; guarded by `mutex`.
struct VideoPlayer::Session {
    // Path and capacity are set before the thread starts and do not change afterwards, so the
    // worker can read the path without the lock.
    std::string path;
    std::size_t capacity = 1;
    std::mutex mutex;
    // Serves both directions: the worker announces results, the main thread announces free room,
    // rewind and abort. Waiters therefore test their own condition.
    std::condition_variable changed;
    // Written by the worker.
    bool opened = false;
    bool failed = false;
    std::string error;
    int width = 0;
    int height = 0;
    double duration = 0.0;
    std::vector<std::int16_t> pcm;
    std::deque<VideoFrame> frames;
    bool end = false;
    std::string end_error;
    // Written by the main thread.
    bool abort = false;
    // Raised by stop() and lowered by the worker when it takes up the request.
    bool rewind = false;
    std::thread thread;

    void run();
    // Waits (bounded, real time) until `ready` holds; true when it does.
    template <class Ready>
    bool wait_for(std::unique_lock<std::mutex>& lock, double seconds, Ready ready) {
        return changed.wait_for(lock, std::chrono::duration<double>(seconds), ready);
    }
};

// The decoder lives and dies on this thread, so no other thread touches it. Decoding runs without
// the lock; results are stored under it.
void VideoPlayer::Session::run() {
    VideoDecoder decoder;
    if (!decoder.open(path)) {
        std::lock_guard lock(mutex);
        failed = true;
        error = decoder.error();
        changed.notify_all();
        return;
    }
    // The whole sound track is decoded before opened is set, so the player is not ready until the
    // sound is.
    auto sound = decoder.decode_audio(path);
    {
        std::lock_guard lock(mutex);
        opened = true;
        width = decoder.width();
        height = decoder.height();
        duration = decoder.duration();
        pcm = std::move(sound);
        changed.notify_all();
    }
    std::unique_lock lock(mutex);
    while (true) {
        // With a full queue or after the end the worker sleeps here. It stays alive after the end
        // so a rewind can play the file again.
        changed.wait(lock, [&] { return abort || rewind || (!end && frames.size() < capacity); });
        if (abort)
            return;
        if (rewind) {
            // Lowered before the lock is released, so another stop() during the seek raises it
            // again and gets its own pass.
            rewind = false;
            frames.clear();
            end = false;
            end_error.clear();
            lock.unlock();
            decoder.rewind();
            lock.lock();
            continue;
        }
        lock.unlock();
        VideoFrame frame;
        const bool ok = decoder.next_frame(frame);
        lock.lock();
        if (abort)
            return;
        if (rewind)
            continue;  // a picture from before the rewind
        if (ok) {
            frames.push_back(std::move(frame));
        } else {
            end = true;
            end_error = decoder.error();
        }
        changed.notify_all();
    }
}

VideoPlayer::VideoPlayer(std::string name, VideoPlayerOptions options, FrameLoop* loop)
    : name_(std::move(name)), options_(options), loop_(loop) {
    // A capacity of 0 would keep the worker from ever decoding a picture.
    options_.queue_frames = std::max<std::size_t>(1, options_.queue_frames);
    if (loop_) {
        // A simulated loop overrides the caller's choice, so pictures follow its clock rather than
        // the decoder's speed.
        options_.follow_clock = loop_->simulated();
        hook_ = loop_->add_hook(FramePhase::Update, [this] { update(loop_->time().delta); });
    }
}

VideoPlayer::~VideoPlayer() {
    // The player may outlive the run's loop and pool (a service torn down late).
    if (loop_ && FrameLoop::current() == loop_)
        loop_->remove_hook(hook_);
    // A pool that is no longer the current one may be gone; forgetting the pointer keeps
    // stop_sound() from using it.
    if (options_.sound && SoundPool::current() != options_.sound)
        options_.sound = nullptr;
    stop_sound();
    finish_session();
}

bool VideoPlayer::is_prepared() const {
    return state_ == State::Prepared || state_ == State::Playing || state_ == State::Paused ||
           state_ == State::Finished;
}

// The flag is set under the lock so the worker cannot miss it between its test and its sleep. The
// join waits for the decoding step in progress, which can be the whole sound track.
void VideoPlayer::finish_session() {
    if (!session_)
        return;
    {
        std::lock_guard lock(session_->mutex);
        session_->abort = true;
    }
    session_->changed.notify_all();
    if (session_->thread.joinable())
        session_->thread.join();
    session_.reset();
}

void VideoPlayer::open(const std::string& path, bool autoplay) {
    if (session_)
        close();
    path_ = path;
    autoplay_ = autoplay;
    ready_sent_ = false;
    first_frame_sent_ = false;
    stalled_ = false;
    need_picture_ = true;
    clock_ = 0.0;
    shown_until_ = 0.0;
    duration_ = 0.0;
    width_ = height_ = 0;
    texture_.reset();
    frames_shown_ = 0;
    sound_track_.reset();
    sound_pcm_.clear();
    auto session = std::make_shared<Session>();
    session->path = path;
    session->capacity = options_.queue_frames;
    session_ = session;
    state_ = State::Opening;
    // Started last, once the session is filled in. The lambda holds a share of the session, so it
    // outlives the run.
    session->thread = std::thread([session] { session->run(); });
}

// While the file is opening this just records the wish, and update() starts playback later. A
// finished video is rewound through stop() and then starts like a prepared one.
void VideoPlayer::play() {
    switch (state_) {
        case State::Opening:
            autoplay_ = true;
            return;
        case State::Finished:
            stop();
            [[fallthrough]];
        case State::Prepared:
        case State::Paused: {
            state_ = State::Playing;
            start_sound();
            Session* s = session_.get();
            emit(VideoEvent::Started);
            if (session_.get() == s && state_ == State::Playing)
                show_due_frames();
            return;
        }
        default:
            return;
    }
}

void VideoPlayer::pause() {
    if (state_ != State::Playing)
        return;
    // clock_ keeps its value, and start_sound() uses it to resume at the same place.
    state_ = State::Paused;
    stop_sound();
}

// Also cancels a pending autoplay while the file is still opening. Otherwise it rewinds to
// Prepared, where update() shows the first picture again.
void VideoPlayer::stop() {
    autoplay_ = false;
    if (!is_prepared())
        return;
    stop_sound();
    clock_ = 0.0;
    shown_until_ = 0.0;
    stalled_ = false;
    need_picture_ = true;
    {
        std::lock_guard lock(session_->mutex);
        session_->rewind = true;
        // The worker clears these too, but later; doing it here keeps show_due_frames() from
        // taking an old picture or an old end in between.
        session_->frames.clear();
        session_->end = false;
    }
    session_->changed.notify_all();
    state_ = State::Prepared;
}

void VideoPlayer::close() {
    if (!session_)
        return;
    Session* s = session_.get();
    // Sent while the session and state are still in place, so listeners can query the player.
    // texture_ is left as it is until the next open().
    emit(VideoEvent::Closing);
    if (session_.get() != s)
        return;  // a listener opened another file
    stop_sound();
    finish_session();
    state_ = State::Closed;
    autoplay_ = false;
}

VideoPlayer::ListenerId VideoPlayer::add_listener(Listener listener) {
    const ListenerId id = next_listener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void VideoPlayer::remove_listener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void VideoPlayer::emit(VideoEvent event) {
    // The copy lets listeners add or remove others during the call. One removed by an earlier
    // listener is skipped; one added now hears the next event.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        const bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                       [id = id](const auto& l) { return l.first == id; });
        if (still)
            listener(*this, event);
    }
}

void VideoPlayer::start_sound() {
    stop_sound();
    if (!options_.sound || sound_pcm_.empty())
        return;
    constexpr auto channels = static_cast<std::size_t>(VideoDecoder::kAudioChannels);
    // Turns the clock into a position in the sound: 1.5 seconds is frame 66150, which starts at
    // value 132300 of the interleaved stereo data.
    const auto frame =
        static_cast<std::size_t>(std::max(0.0, clock_) * VideoDecoder::kAudioFrequency);
    if (frame * channels + channels > sound_pcm_.size())
        return;
    std::shared_ptr<AudioClip> clip = sound_track_;
    // The clip of the full track is kept for starts from zero; a resume builds a clip of the
    // remainder.
    if (frame > 0 || !clip) {
        clip = AudioClip::from_pcm16(std::span(sound_pcm_).subspan(frame * channels),
                                     VideoDecoder::kAudioChannels, VideoDecoder::kAudioFrequency,
                                     name_);
        if (frame == 0)
            sound_track_ = clip;
    }
    sound_id_ = options_.sound->play(clip, options_.sound_group);
}

void VideoPlayer::stop_sound() {
    if (sound_id_ != kNoSound && options_.sound)
        options_.sound->stop(sound_id_);
    sound_id_ = kNoSound;
}

void VideoPlayer::update(double dt) {
    if (!session_)
        return;
    Session* s = session_.get();
    if (state_ == State::Opening) {
        bool failed = false;
        std::string error;
        bool ready = false;
        {
            std::unique_lock lock(s->mutex);
            // Being opened is not enough: readiness also needs a first picture, or the end, which
            // without a picture counts as a failure below.
            auto settled = [&] {
                return s->failed || (s->opened && (!s->frames.empty() || s->end));
            };
            if (options_.follow_clock)
                s->wait_for(lock, options_.max_wait, settled);
            if (s->failed) {
                failed = true;
                error = s->error;
            } else if (s->opened && s->frames.empty() && s->end) {
                failed = true;
                error = "the file holds no picture" +
                        (s->end_error.empty() ? std::string() : " (" + s->end_error + ")");
            } else if (settled()) {
                ready = true;
                width_ = s->width;
                height_ = s->height;
                duration_ = s->duration;
                sound_pcm_ = std::move(s->pcm);
            }
        }
        // Events are sent after the lock is released, because a listener may call stop() or
        // close(), which take the same mutex.
        if (failed) {
            Log::error("video: " + path_ + " does not play: " + error);
            state_ = State::Failed;
            emit(VideoEvent::Error);
            return;
        }
        if (!ready)
            return;
        state_ = State::Prepared;
        ready_sent_ = true;
        emit(VideoEvent::ReadyToPlay);
        if (session_.get() != s || state_ != State::Prepared)
            return;
        // The first picture appears before autoplay begins, so a video that is merely prepared
        // shows it too.
        show_due_frames();
        if (session_.get() != s)
            return;
        if (autoplay_ && state_ == State::Prepared)
            play();
        return;
    }
    if (state_ == State::Playing) {
        clock_ += std::max(0.0, dt);
        show_due_frames();
    } else if (state_ == State::Prepared) {
        show_due_frames();  // the first picture again after stop()
    }
}

void VideoPlayer::show_due_frames() {
    Session* s = session_.get();
    std::optional<VideoFrame> shown;
    bool finished = false;
    bool stalled = false;
    double until = shown_until_;  // end of the newest picture taken
    {
        std::unique_lock lock(s->mutex);
        if (need_picture_ && options_.follow_clock)
            s->wait_for(lock, options_.max_wait,
                        [&] { return !s->frames.empty() || s->end || s->abort; });
        while (true) {
            if (!s->frames.empty()) {
                // A picture is due once the clock reaches it; the first one after opening or a
                // rewind is shown at once.
                const bool due =
                    s->frames.front().pts <= clock_ + 1e-6 || (need_picture_ && !shown);
                // The tiny tolerance in the test absorbs rounding from summing frame times, which
                // could otherwise hold a picture back by one frame.
                if (!due)
                    break;
                shown = std::move(s->frames.front());
                s->frames.pop_front();
                until = shown->pts + shown->duration;
                s->changed.notify_all();
                continue;
            }
            if (s->end) {
                // The last picture gets its full time: at 9.96 with a duration of 0.04, playback
                // finishes when the clock reaches 10.
                finished = state_ == State::Playing && clock_ + 1e-6 >= until;
                if (finished && !s->end_error.empty())
                    Log::warn("video: " + path_ + ": " + s->end_error);
                break;
            }
            // An empty queue is no stall while the current picture still has time left.
            if (state_ != State::Playing || clock_ < until)
                break;
            // In real time the main thread does not block here; the clock runs on and late
            // pictures are skipped. When following the clock it waits up to max_wait instead.
            if (!options_.follow_clock) {
                stalled = true;
                break;
            }
            if (!s->wait_for(lock, options_.max_wait,
                             [&] { return !s->frames.empty() || s->end || s->abort; })) {
                stalled = true;
                break;
            }
        }
    }
    if (shown) {
        shown_until_ = until;
        need_picture_ = false;
        if (texture_) {
            // Reusing the texture object lets its holders see the new picture without fetching it
            // again.
            texture_->set_pixels(shown->width, shown->height, std::move(shown->rgba));
        } else {
            texture_ = Texture::create(shown->width, shown->height, std::move(shown->rgba), name_);
        }
        ++frames_shown_;
        stalled_ = false;
        if (!first_frame_sent_) {
            first_frame_sent_ = true;
            emit(VideoEvent::FirstFrameReady);
            if (session_.get() != s)
                return;
        }
    }
    // stalled_ stays set until a picture arrives, so one stall gives one warning and one event.
    if (stalled && !stalled_) {
        stalled_ = true;
        Log::warn("video: " + path_ + ": the decoder is behind");
        emit(VideoEvent::Stalled);
        return;
    }
    // The state is tested again because a FirstFrameReady listener may have paused or stopped the
    // player.
    if (finished && state_ == State::Playing) {
        state_ = State::Finished;
        stop_sound();
        emit(VideoEvent::FinishedPlaying);
    }
}

}  // namespace pelumo
