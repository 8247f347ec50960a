// The sound pool's mixer: a fixed row of channels, each playing one clip's samples (already in
// the output format: 44100 Hz, signed 16-bit, stereo) once, a number of times or looping, with
// its own volume, its group's gain, a master volume, a linear fade in or out measured in output
// samples, and pause. mix() adds every audible channel into an output buffer, clipping to 16
// bits. It knows no device: MixerDevice calls mix() from SDL's audio thread and serialises every
// other call against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelumo {

class VoiceMixer {
public:
    static constexpr int kGroups = 3;
    static constexpr int kFrequency = 44100;

    explicit VoiceMixer(int channels = 0) : voices_(static_cast<std::size_t>(channels)) {}

    int channels() const { return static_cast<int>(voices_.size()); }
    // True while the channel has something to play, paused or not (a fade-out included).
    bool playing(int channel) const;
    bool fading_out(int channel) const;

    // Starts `samples` (interleaved stereo frames; the caller keeps them alive while the channel
    // plays them) on the channel, replacing what it played: `loops` more times after the first
    // (-1: forever), faded in over `fade_ms`, started paused when `paused`. False for an
    // unknown channel or no samples.
    bool play(int channel, std::span<const std::int16_t> samples, int loops, int fade_ms,
              bool paused);
    // Stops the channel now.
    void halt(int channel);
    // Fades the channel out from its present level over `fade_ms`, then stops it. False when
    // nothing plays there; a fade of 0, or of a channel still silent at the start of its fade-in,
    // stops it now.
    bool fade_out(int channel, int fade_ms);

    // Volumes run from 0 to 1.
    void set_volume(int channel, float volume);
    void set_group(int channel, int group);
    void set_group_gain(int group, float gain);
    void set_master(float volume) { master_ = volume; }

    void pause(int channel, bool paused);
    void pause_all(bool paused);

    // Writes the next `out.size() / 2` stereo frames of the mix into `out`.
    void mix(std::span<std::int16_t> out);

private:
    enum class Fade { None, In, Out };
    struct Voice {
        std::span<const std::int16_t> samples;  // empty: the channel is free
        std::size_t position = 0;               // in samples (two a frame)
        int loops = 0;
        bool paused = false;
        float volume = 1.0f;
        int group = 0;
        Fade fade = Fade::None;
        float fade_from = 0.0f;  // the level the fade starts at
        std::size_t fade_frames = 0;
        std::size_t fade_done = 0;
    };
    Voice* voice(int channel);
    const Voice* voice(int channel) const;
    static float fade_level(const Voice& v);

    std::vector<Voice> voices_;
    std::array<float, kGroups> group_gain_{1.0f, 1.0f, 1.0f};
    float master_ = 1.0f;
    std::vector<float> sum_;
};

}  // namespace pelumo
