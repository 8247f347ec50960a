#include "engine/audio/mixer_samples.h"

#include <climits>
#include <cstring>

#include "engine/audio/mixer_device.h"

namespace pelumo {
namespace {

std::unique_ptr<MixerSamples> wrap(std::vector<std::uint8_t> data) {
    auto samples = std::make_unique<MixerSamples>();
    samples->data = std::move(data);
    samples->chunk.allocated = 0;
    samples->chunk.abuf = samples->data.data();
    samples->chunk.alen = static_cast<Uint32>(samples->data.size());
    samples->chunk.volume = MIX_MAX_VOLUME;
    return samples;
}

}  // namespace

std::unique_ptr<MixerSamples> convert_for_mixer(const SDL_AudioSpec& spec, const Uint8* samples,
                                                Uint32 length, std::string* error) {
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                        MixerDevice::kChannels, MixerDevice::kFrequency);
    if (built < 0) {
        *error = std::string("its samples cannot be converted: ") + SDL_GetError();
        return nullptr;
    }
    if (built == 0)
        return wrap(std::vector<std::uint8_t>(samples, samples + length));
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length) *
                                   static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(data.data(), samples, length);
    cvt.buf = data.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
        *error = std::string("its samples cannot be converted: ") + SDL_GetError();
        return nullptr;
    }
    data.resize(static_cast<std::size_t>(cvt.len_cvt));
    data.shrink_to_fit();
    return wrap(std::move(data));
}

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
    std::vector<std::uint8_t> data(loaded->abuf, loaded->abuf + loaded->alen);
    Mix_FreeChunk(loaded);
    return wrap(std::move(data));
}

}  // namespace pelumo
