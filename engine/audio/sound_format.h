// Reads what a sound file says about itself without decoding it for playback: the encoding,
// the sample frames, the rate and the channels of a WAV (RIFF) or Ogg Vorbis file. Pure: needs
// no audio device and runs on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/audio/audio_clip.h"

namespace pelumo {

struct SoundFormat {
    AudioClip::Encoding encoding = AudioClip::Encoding::Wav;
    std::uint64_t samples = 0;  // frames: one sample per channel
    int frequency = 0;
    int channels = 0;
};

// Empty with `error` set when the bytes are neither, are cut short, or hold no samples.
std::optional<SoundFormat> read_sound_format(std::span<const std::byte> bytes, std::string* error);

}  // namespace pelumo
