/*
 * Builds immutable clips from encoded bytes, raw 16-bit samples or a local file, converting the
 * sound to the mixer's format once, at creation. Loading a file resolves the path, reads
 * everything and hands the bytes to the decoder route. Each failure goes through one helper that
 * logs it and returns null, so a clip that exists has its mixed samples.
 */
#include "engine/audio/audio_clip.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/mixer_samples.h"
#include "engine/audio/sound_decoder.h"
#include "engine/core/log.h"

namespace pelumo {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so decoded text is not decoded again: "%2541" gives "%41". An escape
// that is cut short or has a non-hex digit, such as "%4" at the end or "%zz", is kept as it is.
std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::shared_ptr<AudioClip> failed(const std::string& name, const std::string& reason,
                                  std::string* error) {
    Log::error("audio clip \"" + name + "\": " + reason);
    if (error)
        *error = reason;
    return nullptr;
}

}  // namespace

std::string local_path_from_url(std::string_view url_or_path) {
    constexpr std::string_view scheme = "file://";
    if (url_or_path.substr(0, scheme.size()) != scheme)
        return std::string(url_or_path);
    std::string_view rest = url_or_path.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return {};
    if (slash == std::string_view::npos)
        return {};
    return percent_decoded(rest.substr(slash));
}

// Defined here because the header only declares MixerSamples, and the unique_ptr needs the
// complete type to delete it.
AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::from_bytes(std::span<const std::byte> bytes, std::string name,
                                                 std::string* error) {
    std::string reason;
    auto decoded = decode_sound(bytes, &reason);
    if (!decoded)
        return failed(name, reason, error);
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->encoding_ = decoded->encoding;
    // Count and rate are those of the source, not of the converted samples, so the length is not
    // affected by resampling.
    clip->samples_ = decoded->samples;
    clip->frequency_ = decoded->frequency;
    clip->channels_ = decoded->channels;
    clip->mixed_ = std::move(decoded->mixed);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::from_pcm16(std::span<const std::int16_t> interleaved,
                                                 int channels, int frequency, std::string name) {
    // Demands at least one whole frame. A positive rate also keeps length() from dividing by zero.
    if (channels < 1 || channels > 8 || frequency <= 0 || interleaved.size() < std::size_t(channels))
        return failed(name, "no samples", nullptr);
    SDL_AudioSpec layout{};
    layout.freq = frequency;
    layout.format = AUDIO_S16SYS;
    layout.channels = static_cast<Uint8>(channels);
    // Leftover samples of an incomplete frame are dropped: 7 stereo samples make 3 frames, so 12
    // bytes are converted.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::string reason;
    auto mixed = convert_for_mixer(layout, reinterpret_cast<const Uint8*>(interleaved.data()),
                                   static_cast<Uint32>(frames * channels * 2), &reason);
    if (!mixed)
        return failed(name, reason, nullptr);
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    // Encoding offers only Wav and Ogg, and uncompressed samples count as Wav.
    clip->encoding_ = Encoding::Wav;
    clip->samples_ = frames;
    clip->frequency_ = frequency;
    clip->channels_ = channels;
    clip->mixed_ = std::move(mixed);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::load_file(std::string_view url_or_path, std::string* error) {
    const std::string path = local_path_from_url(url_or_path);
    // Failures to find or read the file are logged under the text the caller gave, decoding
    // failures under the file's stem.
    const std::string shown(url_or_path);
    if (path.empty())
        return failed(shown, "not a local file URL", error);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failed(shown, "cannot open the file", error);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return failed(shown, "cannot read the file", error);
    const auto bytes = std::as_bytes(std::span<const char>(data));
    return from_bytes(bytes, std::filesystem::path(path).stem().string(), error);
}

std::size_t AudioClip::memory_bytes() const {
    // Needs no null check, as both factories set the samples before handing out a clip.
    return mixed_->data.size();
}

}  // namespace pelumo
