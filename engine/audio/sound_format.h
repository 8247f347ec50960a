// Reads a sound file: the encoding, the sample frames, the rate and the channels of a WAV
// (RIFF) or Ogg Vorbis file. A WAV file is also decoded and converted into the mixer's output
// format here (SDL's own reader and converter); an Ogg file is only read up to its length and
// left for the mixer to decode when it is first played. Needs no audio device; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer_samples.h"

namespace pelumo {

struct SoundFormat {
    AudioClip::Encoding encoding = AudioClip::Encoding::Wav;
    std::uint64_t samples = 0;  // frames: one sample per channel
    int frequency = 0;
    int channels = 0;
    // The samples ready for the mixer (WAV), or null (Ogg: decoded when first played).
    std::unique_ptr<MixerSamples> decoded;
};

// Empty with `error` set when the bytes are neither, are cut short, or hold no samples.
std::optional<SoundFormat> read_sound_format(std::span<const std::byte> bytes, std::string* error);

}  // namespace pelumo
