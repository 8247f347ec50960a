// Sounds made by the tests themselves: WAV files of a sine written byte by byte, Ogg Vorbis
// files made with sox, a scratch folder, and reading files back.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/sound_pool.h"
#include "support/temp_dir.h"

namespace pelumo::testing {

// A pool on SDL's dummy driver, as headless runs have it.
inline SoundPoolOptions headless_options(int sound_channels = 16) {
    SoundPoolOptions o;
    o.headless = true;
    o.sound_channels = sound_channels;
    return o;
}

using ScratchFolder = pelumo::testing::TempDir;

enum class WavSamples { Int16, Float32 };

// Callers fill this positionally, as in {22050, 1, 2.0}, so the order of the fields is part of its
// use; fields left out keep their defaults.
struct WavSpec {
    int rate = 44100;
    int channels = 1;
    double seconds = 2.0;
    WavSamples format = WavSamples::Int16;
    double amplitude = 0.5;  // of full scale
    double tone = 440.0;     // Hz
};

// Appends the low `size` bytes of v, lowest first: 0x1234 with size 2 gives 34 12. Size must stay
// within 4, since shifting a 32-bit value by 32 or more is undefined.
inline void put_le(std::vector<std::byte>& out, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xff));
}
inline void put_text(std::vector<std::byte>& out, const char* text) {
    for (; *text; ++text) out.push_back(static_cast<std::byte>(*text));
}

// A RIFF WAVE file of a sine, PCM 16-bit or IEEE float 32-bit.
inline std::vector<std::byte> make_wav(const WavSpec& s) {
    // One frame holds a sample for each channel, so the default 2.0 s at 44100 Hz gives 88200
    // frames whatever the channel count.
    const auto frames = static_cast<std::uint32_t>(std::lround(s.seconds * s.rate));
    const int sample_bytes = s.format == WavSamples::Int16 ? 2 : 4;
    const std::uint32_t data_bytes = frames * static_cast<std::uint32_t>(s.channels * sample_bytes);
    std::vector<std::byte> out;
    put_text(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and
    // 8 for the data header make 36. The default spec has 176400 data bytes, so 176436 is written.
    put_le(out, 36 + data_bytes, 4);
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    put_le(out, 16, 4);
    // In the WAVE format field, 1 means integer PCM and 3 means IEEE float; it has to agree with
    // the sample size written below.
    put_le(out, s.format == WavSamples::Int16 ? 1 : 3, 2);
    put_le(out, static_cast<std::uint32_t>(s.channels), 2);
    put_le(out, static_cast<std::uint32_t>(s.rate), 4);
    put_le(out, static_cast<std::uint32_t>(s.rate * s.channels * sample_bytes), 4);
    put_le(out, static_cast<std::uint32_t>(s.channels * sample_bytes), 2);
    put_le(out, static_cast<std::uint32_t>(sample_bytes * 8), 2);
    put_text(out, "data");
    put_le(out, data_bytes, 4);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const double x = s.amplitude * std::sin(2 * M_PI * s.tone * f / s.rate);
        for (int c = 0; c < s.channels; ++c) {
            if (s.format == WavSamples::Int16) {
                // Scaling by 32767 keeps an amplitude of up to 1.0 inside 16 bits at both peaks.
                const auto v = static_cast<std::int16_t>(std::lround(x * 32767));
                put_le(out, static_cast<std::uint16_t>(v), 2);
            } else {
                const float v = static_cast<float>(x);
                std::uint32_t bits;
                // Copying the bytes takes the float's bit pattern without a numeric conversion, so
                // put_le can write it like an integer.
                std::memcpy(&bits, &v, 4);
                put_le(out, bits, 4);
            }
        }
    }
    return out;
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
    // Binary mode keeps bytes equal to a line feed from being translated on platforms that do so.
    // An existing file is replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::byte> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(data.size());
    std::memcpy(out.data(), data.data(), data.size());
    return out;
}

// Asks the shell to look sox up and judges by the exit status alone; the output is thrown away to
// keep test logs readable.
inline bool have_sox() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// An Ogg Vorbis file of a sine made by sox; false when sox fails.
inline bool make_ogg(const std::filesystem::path& path, int rate, int channels, double seconds) {
    // With -n sox reads no input, and synth generates the tone. The output type comes from the
    // extension of the path, so it should end in .ogg.
    const std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -c " +
                            std::to_string(channels) + " '" + path.string() + "' synth " +
                            std::to_string(seconds) + " sine 440 vol 0.5 2>/dev/null";
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(path);
}

}  // namespace pelumo::testing
