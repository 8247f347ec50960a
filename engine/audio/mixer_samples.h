// Samples of a clip in the mixer's output format (MixerDevice's fixed one), owned by the clip
// and handed to SDL2_mixer as a chunk that the mixer only reads.
#pragma once

#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelumo {

struct MixerSamples {
    std::vector<std::uint8_t> data;
    Mix_Chunk chunk{};  // points into `data`; not allocated by the mixer
};

// Converts decoded samples of any SDL format, rate and channel count into the mixer's output
// format (SDL's converter; no device needed, any thread). Null with `error` set on failure.
std::unique_ptr<MixerSamples> convert_for_mixer(const SDL_AudioSpec& layout, const Uint8* samples,
                                                Uint32 length, std::string* error);

}  // namespace pelumo
