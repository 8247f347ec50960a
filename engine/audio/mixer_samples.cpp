/*
 * Turns decoded samples into one owned byte buffer in the mixer's format. SDL first plans the
 * conversion, then either the input is copied as it is or it is converted in place in an enlarged
 * buffer.
 */
#include "engine/audio/mixer_samples.h"

#include <climits>
#include <cstring>

#include "engine/audio/mixer_device.h"

namespace pelumo {
namespace {

std::unique_ptr<MixerSamples> wrap(std::vector<std::uint8_t> data) {
    auto samples = std::make_unique<MixerSamples>();
    samples->data = std::move(data);
    return samples;
}

}  // namespace

std::unique_ptr<MixerSamples> convert_for_mixer(const SDL_AudioSpec& layout, const Uint8* samples,
                                                Uint32 length, std::string* error) {
    SDL_AudioCVT cvt;
    // Negative means SDL has no such conversion, 0 that the formats already match, 1 that there is
    // work to do.
    const int built =
        SDL_BuildAudioCVT(&cvt, layout.format, layout.channels, layout.freq, AUDIO_S16SYS,
                          MixerDevice::kChannels, MixerDevice::kFrequency);
    if (built < 0) {
        *error = std::string("its samples cannot be converted: ") + SDL_GetError();
        return nullptr;
    }
    // Whole frames only.
    length -= length % static_cast<Uint32>(SDL_AUDIO_BITSIZE(layout.format) / 8 * layout.channels);
    if (built == 0)
        return wrap(std::vector<std::uint8_t>(samples, samples + length));
    // SDL converts in place, so the buffer must have room for the largest intermediate step,
    // len_mult times the input. Mono 16-bit at 22050 Hz, for example, ends up about four times as
    // long.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length) *
                                   static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(data.data(), samples, length);
    cvt.buf = data.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
        *error = std::string("its samples cannot be converted: ") + SDL_GetError();
        return nullptr;
    }
    // len_cvt is the size really produced; the rest of the work space is not sound and must not be
    // played.
    data.resize(static_cast<std::size_t>(cvt.len_cvt));
    data.shrink_to_fit();
    return wrap(std::move(data));
}

}  // namespace pelumo
