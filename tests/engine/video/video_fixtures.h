// Small videos made by the tests with the ffmpeg command: one second of red then one second of
// blue (25 pictures a second, 160 x 90) with a 440 Hz tone, in MP4 (H.264) or WebM (VP9).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_process.h"

namespace pelumo::testing {

inline std::string make_video(const TempDir& dir, const std::string& name,
                              const std::string& size = "160x90", double seconds_each = 1.0) {
    const std::string path = dir.file(name);
    const bool webm = name.ends_with(".webm");
    const std::string d = std::to_string(seconds_each);
    std::vector<std::string> argv = {
        "/usr/bin/ffmpeg",
        "-v",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        "color=c=red:s=" + size + ":r=25:d=" + d,
        "-f",
        "lavfi",
        "-i",
        "color=c=blue:s=" + size + ":r=25:d=" + d,
        "-f",
        "lavfi",
        "-i",
        "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(2 * seconds_each),
        "-filter_complex",
        "[0:v][1:v]concat=n=2:v=1[v]",
        "-map",
        "[v]",
        "-map",
        "2:a"};
    if (webm) {
        argv.insert(argv.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                 "-c:a", "libopus"});
    } else {
        argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                 "-c:a", "aac", "-movflags", "+faststart"});
    }
    argv.push_back(path);
    const auto r = run_process(argv);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return path;
}

// The first `fraction` of a file's bytes under a new name.
inline std::string truncated_copy(const std::string& path, const std::string& to, double fraction) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(static_cast<std::size_t>(bytes.size() * fraction));
    std::ofstream(to, std::ios::binary) << bytes;
    return to;
}

}  // namespace pelumo::testing
