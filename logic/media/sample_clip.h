// A recorded sound in memory: float samples from -1 to 1, channels interleaved, with its rate.
// What the recorder hands to its completion callback and the WAV writer saves.
#pragma once

#include <string>
#include <vector>

namespace Tool {

struct SampleClip {
    std::string name;
    std::vector<float> samples;
    int channels = 1;
    int frequency = 44100;
    bool stream = false;

    // Sample frames: one value per channel.
    std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double length() const {
        return frequency > 0 ? static_cast<double>(frames()) / frequency : 0.0;
    }
};

// True for a plain file name that stays in its folder: not empty, no folder separators, not
// "." or "..", no control characters. Names made from content fields are checked with it.
bool IsSafeFileName(const std::string& name);

}  // namespace Tool
