#include "engine/audio/mixer_samples.h"

#include <climits>

namespace pelumo {

std::unique_ptr<MixerSamples> decode_for_mixer(std::span<const std::byte> bytes,
                                               std::string* error) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        *error = "the sound is too large";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* loaded = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!loaded) {
        *error = std::string("the mixer cannot decode it: ") + Mix_GetError();
        return nullptr;
    }
    auto samples = std::make_unique<MixerSamples>();
    samples->data.assign(loaded->abuf, loaded->abuf + loaded->alen);
    Mix_FreeChunk(loaded);
    samples->chunk.allocated = 0;
    samples->chunk.abuf = samples->data.data();
    samples->chunk.alen = static_cast<Uint32>(samples->data.size());
    samples->chunk.volume = MIX_MAX_VOLUME;
    return samples;
}

}  // namespace pelumo
