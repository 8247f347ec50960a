/*
 * Turns float samples into a WAV file on disk and cuts the silence around a recording. Save drives
 * the three stream steps in a fixed order: space for the header, then the samples, then the header
 * itself, which needs the finished length. The shorter TrimSilence overloads forward to the
 * longest one, which builds a new clip with the gain already multiplied in. Save applies no gain
 * of its own, so an untrimmed clip is written at its recorded level.
 */
#include "logic/media/sav_wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"

namespace Tool {

using pelumo::Log;

// At 5, a sample of 0.1 becomes 0.5, and anything beyond 0.2 in magnitude passes full scale.
float SavWav::MultiTime = 5.0f;

bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // The unsigned parameter matters: as a signed char, the bytes of a UTF-8 name from 0x80 up
    // would be negative and fail the control-character test.
    return std::none_of(name.begin(), name.end(), [](unsigned char c) {
        return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
    });
}

std::string SavWav::WithWavEnding(const std::string& filename) {
    std::string lower = filename;
    // Only the copy is lowered, so "Take.WAV" comes back unchanged and "take" becomes "take.wav".
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The size test comes first because size() - 4 would wrap for a shorter name and make compare
    // throw.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".wav") != 0)
        return filename + ".wav";
    return filename;
}

std::int16_t SavWav::ToPcm16(float x) {
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(x))
        return 0;
    // Clamping has to precede the cast, since converting an out-of-range float is undefined. 1.0
    // gives 32767, 0.5 gives 16383 (from 16383.5) and -1.0 gives -32767; -32768 needs an input
    // below -1.
    const float v = std::clamp(x * 32767.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(v);  // truncates toward zero
}

namespace {

// Writes the low `size` bytes of v, lowest first, whatever the byte order of the machine; size may
// be 4 at most. 44100 (0xAC44) in four bytes goes out as 44 AC 00 00.
void put(std::ostream& out, std::uint32_t v, int size) {
    char b[4];
    for (int i = 0; i < size; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    out.write(b, size);
}

std::filesystem::path persistent_folder() {
    pelumo::Platform* platform = pelumo::Services::get().platform;
    return platform ? platform->device().data_folder() : std::filesystem::path();
}

}  // namespace

// Holds the place that WriteHeader later overwrites, so the samples start right behind the header.
void SavWav::CreateEmpty(std::ostream& fileStream) {
    const char zeros[HEADER_SIZE] = {};
    fileStream.write(zeros, HEADER_SIZE);
}

void SavWav::ConvertAndWrite(std::ostream& fileStream, const SampleClip& clip) {
    std::vector<char> bytes(clip.samples.size() * 2);
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        // Going through uint16_t keeps the bit pattern and makes the shift plain: -2 becomes
        // 0xFFFE and is stored as FE FF.
        const auto v = static_cast<std::uint16_t>(ToPcm16(clip.samples[i]));
        bytes[2 * i] = static_cast<char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    fileStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Must run after the samples are written, because the total length is read from the end of the
// stream. The fields add up to exactly HEADER_SIZE bytes; a field added or widened here would
// overwrite the first samples.
void SavWav::WriteHeader(std::ostream& fileStream, const SampleClip& clip) {
    const auto channels = static_cast<std::uint32_t>(std::max(clip.channels, 1));
    const auto rate = static_cast<std::uint32_t>(clip.frequency);
    fileStream.seekp(0, std::ios::end);
    const auto length = static_cast<std::uint32_t>(fileStream.tellp());
    fileStream.seekp(0);
    fileStream.write("RIFF", 4);
    // The RIFF size leaves out its own tag and size field. 4410 samples make 8820 data bytes and
    // an 8864-byte file, so 8856 is stored.
    put(fileStream, length - 8, 4);
    fileStream.write("WAVE", 4);
    fileStream.write("fmt ", 4);
    put(fileStream, 16, 4);
    put(fileStream, 1, 2);
    put(fileStream, channels, 2);
    put(fileStream, rate, 4);
    // Bytes per second, then bytes per frame: 44100 Hz in stereo gives 176400 and 4.
    put(fileStream, rate * channels * 2, 4);
    put(fileStream, channels * 2, 2);
    put(fileStream, 16, 2);
    fileStream.write("data", 4);
    put(fileStream, static_cast<std::uint32_t>(clip.samples.size() * 2), 4);
}

bool SavWav::Save(const std::string& filename, const SampleClip& clip,
                  const std::filesystem::path& folder) {
    if (!IsSafeFileName(filename)) {
        Log::error("refused the recording file name \"" + filename + "\"");
        return false;
    }
    const std::filesystem::path dir = folder.empty() ? persistent_folder() : folder;
    const std::filesystem::path path = dir / WithWavEnding(filename);
    Log::error("Saving audio clip at: " + path.string());
    std::error_code ec;
    // A failure is not tested here: a folder that cannot be made shows up as a failed open below,
    // and ec then supplies the reason for the log.
    std::filesystem::create_directories(dir, ec);
    std::filesystem::path temp = path;
    temp += ".part";
    bool ok = false;
    {
        // The inner block closes the file before the rename, which some platforms refuse for an
        // open file.
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (file) {
            CreateEmpty(file);
            ConvertAndWrite(file, clip);
            WriteHeader(file, clip);
            // Pushes buffered bytes out now, so that a full disk shows in the stream state read
            // next; an error during the destructor's close would go unseen.
            file.flush();
            ok = static_cast<bool>(file);
        }
    }
    if (ok) {
        std::filesystem::rename(temp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        Log::error("the recording was not saved at " + path.string() +
                   (ec ? ": " + ec.message() : std::string(": the file could not be written")));
        // Comes after the log line because it overwrites ec, whose message is printed there.
        std::filesystem::remove(temp, ec);
    }
    return ok;
}

std::shared_ptr<SampleClip> SavWav::TrimSilence(const SampleClip& clip, float min) {
    return TrimSilence(clip.samples, min, clip.channels, clip.frequency, false, clip.stream);
}

std::shared_ptr<SampleClip> SavWav::TrimSilence(const std::vector<float>& samples, float min,
                                                int channels, int hz) {
    return TrimSilence(samples, min, channels, hz, false, false);
}

std::shared_ptr<SampleClip> SavWav::TrimSilence(const std::vector<float>& samples, float min,
                                                int channels, int hz, bool /*_3D*/, bool stream) {
    const std::size_t n = samples.size();
    const auto margin = static_cast<std::size_t>(static_cast<long long>(hz * 0.1));
    const float gain = MultiTime;
    // 1-2: the first sound (after the gain), less 0.1 s of lead-in.
    std::size_t i = 0;
    while (i < n && !(std::fabs(samples[i] * gain) > min)) ++i;
    // The comparison keeps the unsigned subtraction from wrapping. With a margin of 4410, a first
    // sound at 6000 gives begin 1590, and one at 1000 gives 0.
    const std::size_t begin = i > margin ? i - margin : 0;
    // 3-4: on what remains, the last sound from the back down to its second sample, plus
    // 0.1 s; the final sample always goes. Samples up to the first sound count with the gain,
    // as in the front scan.
    const std::size_t len = n - begin;
    std::size_t j = 0;
    // Stopping at 1 keeps the unsigned k from wrapping, and an empty remainder skips the loop. If
    // nothing is loud enough, j stays 0.
    for (std::size_t k = len > 0 ? len - 1 : 0; k >= 1; --k) {
        const float x = samples[begin + k] * (begin + k <= i ? gain : 1.0f);
        if (std::fabs(x) > min) {
            j = k;
            break;
        }
    }
    // With 20000 samples, margin 4410 and sounds from 6000 to 9000, begin is 1590, j is 7410 and
    // kept is 11820, so the clip ends at 13410, which is 9000 + 4410.
    const std::size_t kept = len == 0 ? 0 : std::min(j + margin, len - 1);
    // Reached for empty input or when a single sample remains. Callers have to handle the null.
    if (kept == 0) {
        Log::info("Clip trimmed to 0 length");
        return nullptr;
    }
    const std::size_t kept_begin = begin;
    const std::size_t kept_end = begin + kept;
    auto clip = std::make_shared<SampleClip>();
    clip->name = "TempClip";
    clip->channels = channels;
    clip->frequency = hz;
    clip->stream = stream;
    clip->samples.resize(kept_end - kept_begin);
    // The gained values may exceed 1 and are not limited here; ToPcm16 does that on saving. The
    // source samples stay untouched.
    std::transform(samples.begin() + static_cast<std::ptrdiff_t>(kept_begin),
                   samples.begin() + static_cast<std::ptrdiff_t>(kept_end), clip->samples.begin(),
                   [gain](float x) { return x * gain; });
    return clip;
}

}  // namespace Tool
