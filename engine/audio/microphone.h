// The microphone: SDL's audio capture from the default input device into a fixed-length clip of
// float samples (mono, -1..1), optionally looping over that length. Samples are taken from the
// device on the main thread once per frame (update), so the clip is only touched there.
//
// Headless runs feed it from a file through SDL's "disk" audio driver: the file holds raw
// 32-bit float mono samples at the clip's rate (for example made by
// `sox speech.wav -t f32 -c 1 -r 44100 speech.raw`), read from its start at each recording.
// On a simulated clock (`follow_clock`) every frame takes exactly the frame's share of samples,
// waiting for the device when it lags and leaving what it has read ahead queued, so a recording
// of N simulated seconds holds N seconds of the input whatever the real speed of the run.
//
// Without a capture device (or with `present = false`, a run that has no input) nothing is
// recorded: start() is false and the clip stays empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelumo {

class FrameLoop;

struct MicrophoneOptions {
    // False: the run has no microphone at all.
    bool present = true;
    // SDL audio driver by name; empty: the one already running, else SDL's choice.
    std::string driver;
    // Capture device name; empty for the default (the disk driver takes a file path).
    std::string device;
    int frequency = 44100;
    bool follow_clock = false;
    // Longest real time a frame waits for a lagging device on the simulated clock, seconds.
    double max_wait = 2.0;
};

class Microphone {
public:
    // With `loop`, update() runs in every frame's Poll phase and follow_clock is taken from the
    // loop's clock.
    explicit Microphone(MicrophoneOptions options = {}, FrameLoop* loop = nullptr);
    ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    // Whether a capture device exists.
    bool present() const;
    // Starts capturing into a new clip of `seconds` (zeros until sound arrives); with `loop`
    // the write position wraps at the end, otherwise capture stops there. False (logged) when
    // there is no device or it does not open. A running capture is stopped first.
    bool start(double seconds, bool loop);
    void stop();
    bool recording() const { return device_ != 0; }
    // Moves captured samples into the clip; `dt` is the frame's delta (simulated clock).
    void update(double dt);

    int frequency() const { return options_.frequency; }
    // The clip of the running or last recording: its full length, zeros where nothing came.
    const std::vector<float>& samples() const { return clip_; }
    // Hands the clip over (the microphone keeps an empty one); for after stop().
    std::vector<float> release_samples() { return std::exchange(clip_, {}); }
    // Where the next sample goes, and how many samples have arrived since start().
    std::size_t position() const { return position_; }
    std::uint64_t captured() const { return captured_; }

private:
    void take(std::size_t count);
    void write(const float* data, std::size_t count);

    MicrophoneOptions options_;
    FrameLoop* loop_ = nullptr;
    std::uint64_t hook_ = 0;
    bool subsystem_ = false;
    std::uint32_t device_ = 0;
    bool looping_ = false;
    std::vector<float> clip_;
    std::size_t position_ = 0;
    std::uint64_t captured_ = 0;
    // Holds (or lets go of) the capture thread at the device's lock, main thread only.
    void hold(bool on);
    bool held_ = false;
    double owed_ = 0.0;  // simulated clock: samples due but not yet taken (fraction kept)
    std::vector<float> buffer_;
};

}  // namespace pelumo
