/*
 * Records mono float samples from a capture device into a clip of fixed length, which either wraps
 * around or ends the recording when full. SDL queues the input, and update moves it into the clip.
 * In real time it takes whatever is queued; when following a simulated clock it takes what the
 * elapsed time calls for, waiting a bounded while and filling gaps with silence. Start, update and
 * stop must share one thread, since a device lock can stay held between calls.
 */
#include "engine/audio/microphone.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"

namespace pelumo {

namespace {
constexpr std::size_t kChunk = 4096;
// How far the device may read ahead of the simulated clock before it is paused, in seconds.
constexpr double kReadAhead = 1.0;
}  // namespace

Microphone::Microphone(MicrophoneOptions options, FrameLoop* loop)
    : options_(std::move(options)), loop_(loop) {
    if (loop_) {
        // With a loop, its clock mode replaces the option passed in and the hook drives update.
        // Without one, the owner has to call update.
        options_.follow_clock = loop_->simulated();
        hook_ = loop_->add_hook(FramePhase::Poll, [this] { update(loop_->time().delta); });
    }
    if (!options_.present)
        return;
    const bool forced = !options_.driver.empty();
    // The driver hint is needed only while the subsystem starts, and is reset afterwards so that
    // later audio starts are unaffected.
    if (forced)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, options_.driver.c_str(), SDL_HINT_OVERRIDE);
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (forced)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!subsystem_)
        Log::error(std::string("microphone: the audio subsystem does not start: ") +
                   SDL_GetError());
}

Microphone::~Microphone() {
    stop();
    // Only the pointer is compared, so a loop that is no longer current is not touched.
    if (loop_ && FrameLoop::current() == loop_)
        loop_->remove_hook(hook_);
    if (subsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Microphone::present() const {
    // The argument 1 asks for capture devices. SDL returns -1 when it cannot list them, which
    // counts as none here.
    return subsystem_ && SDL_GetNumAudioDevices(1) > 0;
}

bool Microphone::start(double seconds, bool loop) {
    stop();
    // Two seconds at 16000 Hz give 32000 silent samples. The old recording is replaced even if the
    // start then fails.
    clip_.assign(static_cast<std::size_t>(std::max(0.0, seconds) * options_.frequency), 0.0f);
    position_ = 0;
    captured_ = 0;
    owed_ = 0.0;
    looping_ = loop;
    if (!present()) {
        Log::warn("microphone: no capture device");
        return false;
    }
    if (clip_.empty())
        return false;
    SDL_AudioSpec want{};
    want.freq = options_.frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const char* name = options_.device.empty() ? nullptr : options_.device.c_str();
    // No callback is set, so SDL queues the input for dequeuing. The final 0 allows no format
    // changes, so SDL converts to the wanted format and `have` needs no check.
    device_ = SDL_OpenAudioDevice(name, 1, &want, &have, 0);
    if (device_ == 0) {
        Log::error(std::string("microphone: the capture device does not open: ") + SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Microphone::stop() {
    if (device_ == 0)
        return;
    hold(false);  // closing waits for the capture thread, which a hold would block
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void Microphone::update(double dt) {
    if (device_ == 0)
        return;
    constexpr std::size_t kBytes = sizeof(float);
    if (!options_.follow_clock) {
        take(SDL_GetQueuedAudioSize(device_) / kBytes);
        return;
    }
    // The fraction is carried over so that rounding does not drift. At 16000 Hz and 1/60 s, 266
    // samples are due and about 0.67 stays owed, so the next frame takes 267.
    owed_ += std::max(0.0, dt) * options_.frequency;
    const auto due = static_cast<std::size_t>(owed_);
    owed_ -= static_cast<double>(due);
    // Wait for the device to catch up with the clock, within bounds.
    const Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(options_.max_wait * 1000.0);
    while (SDL_GetQueuedAudioSize(device_) / kBytes < due && SDL_GetTicks64() < until) {
        // A held capture thread could never fill the queue, so the hold is lifted before waiting.
        hold(false);
        SDL_Delay(1);
    }
    const std::size_t ready = SDL_GetQueuedAudioSize(device_) / kBytes;
    take(std::min(due, ready));
    if (ready < due) {
        // The device fell behind for good: keep the clip in step with the clock with silence.
        std::vector<float> gap(due - ready, 0.0f);
        write(gap.data(), gap.size());
    }
    // Keep the read-ahead bounded. Pausing a capture device drops what it has just read, so the
    // capture thread is held at the device's lock instead, with its last buffer kept.
    const double ahead = static_cast<double>(SDL_GetQueuedAudioSize(device_) / kBytes);
    hold(ahead > kReadAhead * options_.frequency);
}

void Microphone::hold(bool on) {
    if (on == held_ || device_ == 0)
        return;
    // SDL's device lock is recursive, so this thread can still dequeue while it holds the capture
    // thread back.
    if (on)
        SDL_LockAudioDevice(device_);
    else
        SDL_UnlockAudioDevice(device_);
    held_ = on;
}

void Microphone::take(std::size_t count) {
    // Writing can fill the clip and close the device, so the device is checked again before each
    // chunk.
    while (count > 0 && device_ != 0) {
        const std::size_t n = std::min(count, kChunk);
        buffer_.resize(n);
        const Uint32 got =
            SDL_DequeueAudio(device_, buffer_.data(), static_cast<Uint32>(n * sizeof(float)));
        const std::size_t samples = got / sizeof(float);
        if (samples == 0)
            break;
        write(buffer_.data(), samples);
        count -= std::min(count, samples);
    }
}

void Microphone::write(const float* data, std::size_t count) {
    // Counts samples that arrive, including those that no longer fit.
    captured_ += count;
    while (count > 0 && !clip_.empty()) {
        // With 10 samples of room, position 8 and 5 arriving, 2 are stored. A looping clip then
        // puts 3 at the start, while another stops. A clip filled exactly stops only when the next
        // sample comes.
        if (position_ >= clip_.size()) {
            if (!looping_) {
                stop();
                return;
            }
            position_ = 0;
        }
        const std::size_t n = std::min(count, clip_.size() - position_);
        std::copy_n(data, n, clip_.begin() + static_cast<std::ptrdiff_t>(position_));
        position_ += n;
        data += n;
        count -= n;
    }
}

}  // namespace pelumo
