// `SavWav`: trims the silence around a recording and writes a clip as a 16-bit PCM WAV file into
// the persistent data folder, where the audio service plays recordings back from.
//
// The record gain `MultiTime` (the record volume × 10) scales the whole kept recording; the
// 16-bit conversion clamps to -32768..32767, so a loud voice is limited rather than wrapped into
// clicks. A save goes to a temporary name first and is renamed once complete, so a failed write
// (full disk, read-only folder) is reported as false and never leaves a half-written recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "logic/media/sample_clip.h"

namespace Tool {

class SavWav {
public:
    static constexpr int HEADER_SIZE = 44;
    // The record gain; AudioManager::SetRecordVolume(v) sets it to v × 10.
    static float MultiTime;

    // Saves `clip` as `filename` (".wav" appended unless it ends so, in any case) in the
    // persistent data folder, or in `folder` when given. False, with a log line, for a name that
    // would leave the folder and for a failed write.
    static bool Save(const std::string& filename, const SampleClip& clip,
                     const std::filesystem::path& folder = {});

    static std::shared_ptr<SampleClip> TrimSilence(const SampleClip& clip, float min);
    static std::shared_ptr<SampleClip> TrimSilence(const std::vector<float>& samples, float min,
                                                   int channels, int hz);
    // Keeps the sound from 0.1 s before the first sample above `min` (compared after the gain)
    // to 0.1 s after the last one above it; the gain is applied to what is kept. Null (logged)
    // when nothing remains.
    static std::shared_ptr<SampleClip> TrimSilence(const std::vector<float>& samples, float min,
                                                   int channels, int hz, bool _3D, bool stream);

    // The three steps of a save, on an open stream.
    static void CreateEmpty(std::ostream& fileStream);
    static void ConvertAndWrite(std::ostream& fileStream, const SampleClip& clip);
    static void WriteHeader(std::ostream& fileStream, const SampleClip& clip);

    // x × 32767, truncated toward zero, clamped to the 16-bit range (NaN gives 0).
    static std::int16_t ToPcm16(float x);
    // The name with ".wav" appended unless it already ends so (compared without case).
    static std::string WithWavEnding(const std::string& filename);
};

}  // namespace Tool
