// A sound the pool can play: decoded from WAV or OGG (Vorbis) bytes, with a name and its exact
// length in seconds (sample frames / rate of the source). Making a clip needs no audio device
// and is safe on any thread (a loader may do it on a worker). A WAV clip is converted into the
// mixer's output format at once; an Ogg clip keeps its bytes until the sound pool decodes it
// with SDL2_mixer on the main thread, the first time it is played or prepared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo {

struct MixerSamples;

class AudioClip {
public:
    enum class Encoding { Wav, Ogg };

    // Null with a log line naming `name` (and the reason in `error` when given) when the bytes
    // are not a WAV or Ogg Vorbis sound, are cut short, or hold no samples.
    static std::shared_ptr<AudioClip> from_bytes(std::span<const std::byte> bytes, std::string name,
                                                 std::string* error = nullptr);
    // Reads a local sound by path or "file://" URL ("file:///data/rec.wav", percent escapes
    // allowed). The clip is named after the file without its extension. Null with a log line
    // when the file cannot be read or does not decode.
    static std::shared_ptr<AudioClip> load_file(std::string_view url_or_path,
                                                std::string* error = nullptr);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    Encoding encoding() const { return encoding_; }
    // Length in seconds: samples() / frequency().
    double length() const { return static_cast<double>(samples_) / frequency_; }
    // Sample frames (one sample per channel) of the source.
    std::uint64_t samples() const { return samples_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    // Bytes held now: the source until the clip is decoded for the mixer, then the samples.
    std::size_t memory_bytes() const;

private:
    friend class SoundPool;
    AudioClip() = default;

    // Main thread, mixer open: the samples in the mixer's format, decoded on first use when
    // they are not yet (the source bytes are then dropped). Null with `error` set when they do
    // not decode.
    const MixerSamples* mixer_samples(std::string* error) const;

    std::string name_;
    Encoding encoding_ = Encoding::Wav;
    std::uint64_t samples_ = 0;
    int frequency_ = 1;
    int channels_ = 1;
    mutable std::vector<std::byte> source_;
    mutable std::unique_ptr<MixerSamples> decoded_;
    mutable std::string decode_error_;
};

// The local path of a "file://" URL (percent escapes decoded, a "localhost" host dropped), or
// the text itself when it is no URL. Empty when the URL names another host.
std::string local_path_from_url(std::string_view url_or_path);

}  // namespace pelumo
