/*
 * Picks a decoder by the file's leading bytes and returns the whole sound converted for the mixer.
 * WAV data first has oversized chunk sizes cut down, then goes through SDL's reader; Ogg data is
 * pulled through memory callbacks and gathered as 16-bit PCM. Both paths end in
 * convert_for_mixer() and count the frames before conversion, so `samples` refers to the source's
 * rate. A decoder that finds no frames returns a result without `mixed`, which decode_sound()
 * turns into an error.
 */
#include "engine/audio/sound_decoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pelumo {
namespace {

// The length is checked first, so bytes too short to hold the magic simply do not match.
bool starts_with(std::span<const std::byte> bytes, std::size_t at, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, magic, n) == 0;
}

// The lowest byte comes first: 24 08 00 00 in hex reads as 0x0824, which is 2084. The caller makes
// sure four bytes are there.
std::uint32_t read_u32le(const std::byte* at) {
    return std::to_integer<std::uint32_t>(at[0]) | std::to_integer<std::uint32_t>(at[1]) << 8 |
           std::to_integer<std::uint32_t>(at[2]) << 16 |
           std::to_integer<std::uint32_t>(at[3]) << 24;
}

void write_u32le(std::byte* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::byte>(value >> (8 * i));
}

// The file again with every RIFF size that claims more bytes than there are cut down to what is
// there (a file cut short, such as a recording that was never finished), or nothing when all
// sizes fit. SDL would otherwise set aside the claimed size, up to 4 GiB, for a file of a few
// bytes.
std::optional<std::vector<std::byte>> with_sizes_that_fit(std::span<const std::byte> bytes) {
    std::optional<std::vector<std::byte>> fixed;
    // Copies the file at the first patch only, so a file whose sizes all fit costs no copy.
    auto patch = [&](std::size_t at, std::uint32_t value) {
        if (!fixed)
            fixed.emplace(bytes.begin(), bytes.end());
        write_u32le(fixed->data() + at, value);
    };
    // Below 12 bytes there is no complete RIFF header, and the subtraction of 8 further down
    // relies on this check.
    if (bytes.size() < 12)
        return fixed;
    // The RIFF size counts what follows its own 8 bytes: a 44-byte file may claim at most 36.
    if (read_u32le(bytes.data() + 4) > bytes.size() - 8)
        patch(4, static_cast<std::uint32_t>(bytes.size() - 8));
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        // Held in 64 bits so that adding a claimed size near 4 GiB to the position below cannot
        // wrap around in this sum.
        const std::uint64_t claimed = read_u32le(bytes.data() + at + 4);
        const std::uint64_t there = bytes.size() - (at + 8);
        // With a chunk header at 36 in a file of 1044 bytes, 1000 bytes are left; a claim of 5000
        // becomes 1000. Such a chunk reaches the end of the file, so no other can follow it.
        if (claimed > there) {
            patch(at + 4, static_cast<std::uint32_t>(there));
            break;
        }
        // RIFF chunks are padded to an even length: a chunk of 5 bytes moves the position on by
        // 14.
        at += 8 + claimed + (claimed & 1);
    }
    return fixed;
}

// SDL's WAV reader understands PCM, float, A-law, mu-law and the ADPCM kinds; the sample count
// is taken from what it decodes, so it is exact whatever the source format.
std::optional<DecodedSound> decode_wav(std::span<const std::byte> bytes, std::string* error) {
    // SDL_RWFromConstMem takes its size as an int.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        *error = "the WAV file is too large";
        return std::nullopt;
    }
    // `bytes` may point into this copy from here on, so it has to stay alive until SDL has read
    // the file.
    const auto fitted = with_sizes_that_fit(bytes);
    if (fitted)
        bytes = *fitted;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec layout{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close `rw` itself, on failure too.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &layout, &buffer, &length)) {
        *error = std::string("not a readable WAV file: ") + SDL_GetError();
        return std::nullopt;
    }
    const std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(buffer, &SDL_FreeWAV);
    // Bytes in one sample of every channel: 4 for 16-bit stereo, so 4000 decoded bytes are 1000
    // frames.
    const int frame_bytes = SDL_AUDIO_BITSIZE(layout.format) / 8 * layout.channels;
    if (frame_bytes <= 0 || layout.freq <= 0) {
        *error = "the WAV file has no sample format";
        return std::nullopt;
    }
    DecodedSound d;
    d.encoding = AudioClip::Encoding::Wav;
    d.samples = length / static_cast<Uint32>(frame_bytes);
    d.frequency = layout.freq;
    d.channels = layout.channels;
    // Nothing to convert; the caller reports the empty sound.
    if (d.samples == 0)
        return d;
    d.mixed = convert_for_mixer(layout, buffer, length, error);
    if (!d.mixed)
        return std::nullopt;
    return d;
}

// libvorbisfile reads from memory through these callbacks.
struct MemoryReader {
    std::span<const std::byte> bytes;
    std::size_t at = 0;
};

// Follows fread: the result counts whole items, not bytes, and 0 marks the end. seek_memory()
// keeps `at` within the data, so the remaining size cannot go below zero.
std::size_t read_memory(void* out, std::size_t size, std::size_t count, void* source) {
    auto* r = static_cast<MemoryReader*>(source);
    const std::size_t n = std::min(size * count, r->bytes.size() - r->at);
    std::memcpy(out, r->bytes.data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(source);
    const auto size = static_cast<ogg_int64_t>(r->bytes.size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(r->at);
    else if (whence == SEEK_END)
        base = size;
    // The end itself is a valid target, since libvorbisfile seeks there to learn the length. A
    // refused seek leaves the position as it was.
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > size)
        return -1;
    r->at = static_cast<std::size_t>(to);
    return 0;
}

long tell_memory(void* source) {
    return static_cast<long>(static_cast<MemoryReader*>(source)->at);
}

std::optional<DecodedSound> decode_ogg(std::span<const std::byte> bytes, std::string* error) {
    MemoryReader reader{bytes};
    OggVorbis_File file;
    // No close callback is needed, because the reader only views the caller's bytes.
    const ov_callbacks callbacks{read_memory, seek_memory, nullptr, tell_memory};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
        *error = "not a readable Ogg Vorbis file";
        return std::nullopt;
    }
    // Set up only after a successful open, as a failed one leaves nothing for ov_clear to free.
    const std::unique_ptr<OggVorbis_File, decltype(&ov_clear)> owned(&file, &ov_clear);
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels <= 0 || info->rate <= 0) {
        *error = "the Vorbis stream names no channels or rate";
        return std::nullopt;
    }
    DecodedSound d;
    d.encoding = AudioClip::Encoding::Ogg;
    d.channels = info->channels;
    d.frequency = static_cast<int>(info->rate);
    const std::size_t frame_bytes = static_cast<std::size_t>(d.channels) * 2;
    std::vector<std::uint8_t> pcm;
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // The total only saves reallocations; the frame count comes from what is really decoded.
    if (total > 0)
        pcm.reserve(static_cast<std::size_t>(total) * frame_bytes);
    const int big_endian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    char chunk[16384];
    for (;;) {
        int section = 0;
        // Asks for signed 16-bit samples in the machine's byte order. One call may fill only part
        // of the chunk, so the loop runs until it returns 0.
        const long got = ov_read(&file, chunk, sizeof chunk, big_endian, 2, 1, &section);
        if (got == 0)
            break;
        if (got == OV_HOLE)
            continue;  // a gap in the data; decoding goes on after it
        if (got < 0) {
            *error = "the Vorbis stream is damaged";
            return std::nullopt;
        }
        // An Ogg file can chain several streams. All of them land in one PCM buffer described by
        // one layout, so a stream with another rate or channel count cannot be accepted.
        const vorbis_info* now = ov_info(&file, section);
        if (!now || now->channels != d.channels || now->rate != info->rate) {
            *error = "the Ogg file changes its rate or channels midway";
            return std::nullopt;
        }
        pcm.insert(pcm.end(), chunk, chunk + got);
    }
    d.samples = pcm.size() / frame_bytes;
    // The converter takes the length as a Uint32 and hands it to SDL as an int, so the limit must
    // be checked before the call.
    if (pcm.size() > static_cast<std::size_t>(INT32_MAX)) {
        *error = "the Ogg file is too long";
        return std::nullopt;
    }
    if (d.samples == 0)
        return d;
    SDL_AudioSpec layout{};
    layout.format = AUDIO_S16SYS;
    layout.channels = static_cast<Uint8>(d.channels);
    layout.freq = d.frequency;
    d.mixed = convert_for_mixer(layout, pcm.data(), static_cast<Uint32>(pcm.size()), error);
    if (!d.mixed)
        return std::nullopt;
    return d;
}

}  // namespace

std::optional<DecodedSound> decode_sound(std::span<const std::byte> bytes, std::string* error) {
    std::optional<DecodedSound> d;
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WAVE")) {
        d = decode_wav(bytes, error);
    } else if (starts_with(bytes, 0, "OggS")) {
        d = decode_ogg(bytes, error);
    } else {
        *error = "not a WAV or Ogg Vorbis sound";
        return std::nullopt;
    }
    if (d && d->samples == 0) {
        *error = "the sound holds no samples";
        return std::nullopt;
    }
    return d;
}

}  // namespace pelumo
