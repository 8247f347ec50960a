// Decodes a sound file completely into the mixer's output format: WAV (RIFF) with SDL's own
// reader, Ogg Vorbis with libvorbisfile, then SDL's converter. Also reports the source's exact
// sample frames, rate and channels. Needs no audio device and runs on any thread, so a loader
// may decode on a worker and the mixer never waits for a decoder.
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

struct DecodedSound {
    AudioClip::Encoding encoding = AudioClip::Encoding::Wav;
    std::uint64_t samples = 0;  // frames of the source: one sample per channel
    int frequency = 0;
    int channels = 0;
    std::unique_ptr<MixerSamples> mixed;  // in the mixer's output format
};

// Empty with `error` set when the bytes are neither, do not decode, or hold no samples.
std::optional<DecodedSound> decode_sound(std::span<const std::byte> bytes, std::string* error);

}  // namespace pelumo
