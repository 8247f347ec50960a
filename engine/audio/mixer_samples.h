// Samples of a clip in the mixer's output format (MixerDevice's fixed one), owned by the clip;
// the mixer only reads them.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pelumo {

struct MixerSamples {
    std::vector<std::uint8_t> data;  // interleaved signed 16-bit stereo frames
    std::span<const std::int16_t> frames() const {
        return {reinterpret_cast<const std::int16_t*>(data.data()), data.size() / 2};
    }
};

// Converts decoded samples of any SDL format, rate and channel count into the mixer's output
// format (SDL's converter; no device needed, any thread). Null with `error` set on failure.
std::unique_ptr<MixerSamples> convert_for_mixer(const SDL_AudioSpec& layout, const Uint8* samples,
                                                Uint32 length, std::string* error);

}  // namespace pelumo
