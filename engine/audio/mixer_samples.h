// Samples of a clip in the mixer's output format, owned by the clip and handed to SDL2_mixer as
// a chunk that the mixer only reads. Made by the sound pool while the mixer is open.
#pragma once

#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pelumo {

struct MixerSamples {
    std::vector<std::uint8_t> data;
    Mix_Chunk chunk{};  // points into `data`; not allocated by the mixer
};

// Decodes WAV or Ogg Vorbis bytes with SDL2_mixer into its output format. Main thread, mixer
// open. Null with `error` set when they do not decode.
std::unique_ptr<MixerSamples> decode_for_mixer(std::span<const std::byte> bytes,
                                               std::string* error);

}  // namespace pelumo
