#include "engine/audio/sound_format.h"

#include <SDL.h>

#include <cstring>

namespace pelumo {
namespace {

bool starts_with(std::span<const std::byte> bytes, std::size_t at, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, magic, n) == 0;
}

std::uint64_t read_le(std::span<const std::byte> bytes, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | std::to_integer<std::uint64_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// SDL's WAV reader understands PCM, float, A-law, mu-law and the ADPCM kinds; the sample count
// is taken from what it decodes, so it is exact whatever the source format.
std::optional<SoundFormat> read_wav(std::span<const std::byte> bytes, std::string* error) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        *error = "the WAV file is too large";
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
        *error = std::string("not a readable WAV file: ") + SDL_GetError();
        return std::nullopt;
    }
    const std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(buffer, &SDL_FreeWAV);
    const int frame_bytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (frame_bytes <= 0 || spec.freq <= 0) {
        *error = "the WAV file has no sample format";
        return std::nullopt;
    }
    SoundFormat f;
    f.encoding = AudioClip::Encoding::Wav;
    f.samples = length / static_cast<Uint32>(frame_bytes);
    f.frequency = spec.freq;
    f.channels = spec.channels;
    if (f.samples == 0)
        return f;
    f.decoded = convert_for_mixer(spec, buffer, length, error);
    if (!f.decoded)
        return std::nullopt;
    return f;
}

// An Ogg page: "OggS", version 0, header type, granule position (64 bits), serial, sequence,
// checksum, segment count, segment table, then the data.
constexpr std::size_t kPageHeader = 27;

std::optional<SoundFormat> read_ogg(std::span<const std::byte> bytes, std::string* error) {
    if (bytes.size() < kPageHeader || read_le(bytes, 4, 1) != 0) {
        *error = "the Ogg file is cut short";
        return std::nullopt;
    }
    const std::uint64_t serial = read_le(bytes, 14, 4);
    const std::size_t segments = std::to_integer<std::size_t>(bytes[26]);
    const std::size_t packet = kPageHeader + segments;
    // The Vorbis identification header: type 1, "vorbis", version (4), channels (1), rate (4).
    if (starts_with(bytes, packet, "OpusHead")) {
        *error = "Ogg Opus is not supported, only Ogg Vorbis";
        return std::nullopt;
    }
    if (!starts_with(bytes, packet, "\x01vorbis") || bytes.size() < packet + 16) {
        *error = "the Ogg file holds no Vorbis stream";
        return std::nullopt;
    }
    SoundFormat f;
    f.encoding = AudioClip::Encoding::Ogg;
    f.channels = static_cast<int>(read_le(bytes, packet + 11, 1));
    f.frequency = static_cast<int>(read_le(bytes, packet + 12, 4));
    if (f.channels <= 0 || f.frequency <= 0) {
        *error = "the Vorbis stream names no channels or rate";
        return std::nullopt;
    }
    // The granule position of the stream's last page that ends a packet is its sample count.
    for (std::size_t at = bytes.size() - kPageHeader + 1; at-- > 0;) {
        if (!starts_with(bytes, at, "OggS") || read_le(bytes, at + 4, 1) != 0 ||
            read_le(bytes, at + 14, 4) != serial) {
            continue;
        }
        const std::uint64_t granule = read_le(bytes, at + 6, 8);
        if (granule == ~std::uint64_t{0})
            continue;  // no packet ends on this page
        f.samples = granule;
        return f;
    }
    *error = "the Ogg file has no audio page";
    return std::nullopt;
}

}  // namespace

std::optional<SoundFormat> read_sound_format(std::span<const std::byte> bytes, std::string* error) {
    std::optional<SoundFormat> f;
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WAVE")) {
        f = read_wav(bytes, error);
    } else if (starts_with(bytes, 0, "OggS")) {
        f = read_ogg(bytes, error);
    } else {
        *error = "not a WAV or Ogg Vorbis sound";
        return std::nullopt;
    }
    if (f && f->samples == 0) {
        *error = "the sound holds no samples";
        return std::nullopt;
    }
    return f;
}

}  // namespace pelumo
