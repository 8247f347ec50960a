// A sound the pool can play: decoded from WAV or OGG (Vorbis) bytes into the mixer's output
// format when it is made, with a name and its exact length in seconds (sample frames / rate of
// the source). Making a clip needs no audio device and is safe on any thread, so a loader may
// decode on a worker; a clip is immutable afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pelumo {

struct MixerSamples;

class AudioClip {
public:
    enum class Encoding { Wav, Ogg };

    // Null with a log line naming `name` (and the reason in `error` when given) when the bytes
    // are not a WAV or Ogg Vorbis sound, do not decode, or hold no samples.
    static std::shared_ptr<AudioClip> from_bytes(std::span<const std::byte> bytes, std::string name,
                                                 std::string* error = nullptr);
    // A clip of signed 16-bit samples, `channels` interleaved, at `frequency` (a decoded sound
    // track). Null with a log line when there are no samples or the layout is not convertible.
    static std::shared_ptr<AudioClip> from_pcm16(std::span<const std::int16_t> interleaved,
                                                 int channels, int frequency, std::string name);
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
    // Bytes of the decoded samples (44100 Hz, two 16-bit channels).
    std::size_t memory_bytes() const;

private:
    friend class SoundPool;
    AudioClip() = default;

    std::string name_;
    Encoding encoding_ = Encoding::Wav;
    std::uint64_t samples_ = 0;
    int frequency_ = 1;
    int channels_ = 1;
    std::unique_ptr<MixerSamples> mixed_;  // never null
};

// The local path of a "file://" URL (percent escapes decoded, a "localhost" host dropped), or
// the text itself when it is no URL. Empty when the URL names another host.
std::string local_path_from_url(std::string_view url_or_path);

}  // namespace pelumo
