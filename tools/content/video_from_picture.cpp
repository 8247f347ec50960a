/*
 * Checks a JSON request for a video, then renders it with an external encoder. make_video measures
 * the sound first, since that length ends the endlessly looped picture, then writes both inputs to
 * a scratch directory, runs the program through run_quietly and reads the output file back into
 * memory. Expected failures come back as nullopt with a message in `error`, which must point to a
 * string.
 */
#include "tools/content/video_from_picture.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/content/run_quietly.h"

namespace fs = std::filesystem;

namespace Tool {
namespace {

bool write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Seconds of sound in WAV bytes (byte rate and data chunk), 0 when they are no WAV.
double wav_seconds(const std::vector<std::uint8_t>& b) {
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b[at + 2]) << 16) |
               (static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    // A RIFF header (12 bytes), a plain fmt chunk (24) and a data chunk's header (8) already take
    // 44 bytes.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF")
        return 0;
    // Stays 0 until a fmt chunk is met, so a data chunk that comes first gives 0 seconds, not a
    // division by zero.
    std::uint32_t byte_rate = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt " && at + 16 <= b.size())
            byte_rate = u32(at + 16);
        // The declared size is capped at the bytes present. At 32000 bytes a second, 48000 bytes
        // of data give 1.5 seconds.
        if (id == "data")
            return byte_rate ? static_cast<double>(std::min<std::size_t>(size, b.size() - at - 8)) /
                                   byte_rate
                             : 0;
        // An odd-sized chunk is followed by a pad byte its size leaves out: a 5-byte body advances
        // 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return 0;
}

}  // namespace

std::optional<VideoRequest> parse_video_request(const nlohmann::json& doc, std::string* error) {
    VideoRequest r;
    for (const char* key : {"picture", "narration"}) {
        // The order matters: `doc` is const, so [] may only be used once the key is known to
        // exist.
        if (!doc.is_object() || !doc.contains(key) || !doc[key].is_string() ||
            doc[key].get<std::string>().empty()) {
            *error = std::string("a video needs \"") + key + "\": the address of its " +
                     (std::string(key) == "picture" ? "picture" : "sound");
            return std::nullopt;
        }
    }
    r.picture = doc["picture"];
    r.narration = doc["narration"];
    if (doc.contains("codec")) {
        if (!doc["codec"].is_string() || (doc["codec"] != "h264" && doc["codec"] != "vp9")) {
            *error = "\"codec\" must be \"h264\" or \"vp9\"";
            return std::nullopt;
        }
        r.codec = doc["codec"];
    }
    return r;
}

std::optional<std::vector<std::uint8_t>> make_video(const VideoRequest& request,
                                                    const std::vector<std::uint8_t>& picture,
                                                    const std::vector<std::uint8_t>& sound,
                                                    const std::string& program,
                                                    std::string* error) {
    // The process id keeps concurrent processes apart, and the atomic counter keeps calls within
    // one process apart, even across threads.
    static std::atomic<int> counter{0};
    const fs::path dir = fs::temp_directory_path() / ("pelumo-video-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++));
    std::error_code ec;
    fs::create_directories(dir, ec);
    const bool webm = request.codec == "vp9";
    const fs::path pic = dir / "picture";
    const fs::path wav = dir / "sound.wav";
    const fs::path out = dir / (webm ? "video.webm" : "video.mp4");
    std::optional<std::vector<std::uint8_t>> result;
    const double seconds = wav_seconds(sound);
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", seconds);
    if (seconds <= 0) {
        *error = "the sound is no WAV with samples";
    } else if (!write(pic, picture) || !write(wav, sound)) {
        *error = "cannot write the video's inputs to " + dir.string();
    } else {
        // "-loop 1" repeats the picture without end, so "-t" must stop it. The scale's -2 derives
        // an even height that keeps the proportions: 1920x1080 becomes 1280x720.
        std::vector<std::string> args = {
            program,    "-v",         "error",
            "-y",       "-threads",   "1",
            "-loop",    "1",          "-framerate",
            "25",       "-i",         pic.string(),
            "-i",       wav.string(), "-t",
            length,     "-vf",        "scale='min(1280,iw)':-2,format=yuv420p",
            "-r",       "25",         "-map_metadata",
            "-1",       "-fflags",    "+bitexact",
            "-flags:v", "+bitexact",  "-flags:a",
            "+bitexact"};
        if (webm) {
            // For VP9, "-crf" gives constant quality only together with a video bitrate of 0.
            args.insert(args.end(),
                        {"-c:v", "libvpx-vp9", "-deadline", "good", "-cpu-used", "4", "-row-mt",
                         "0", "-b:v", "0", "-crf", "40", "-c:a", "libopus", "-b:a", "48k"});
        } else {
            // "+faststart" moves the index to the front, so playback can begin before the whole
            // file has arrived.
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-tune", "stillimage",
                                     "-crf", "28", "-x264-params", "threads=1", "-c:a", "aac",
                                     "-b:a", "64k", "-movflags", "+faststart"});
        }
        // ffmpeg applies options to the file that follows them, so the output path must come last.
        args.push_back(out.string());
        const int rc = run_quietly(args);
        std::ifstream in(out, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // A zero exit is not enough, as a missing or empty output file fails too. 127 is what
        // run_quietly's child exits with when execvp fails.
        if (rc != 0 || bytes.empty()) {
            *error = rc == 127 || rc == -1
                         ? "cannot run " + program
                         : program + " made no video (exit " + std::to_string(rc) + ")";
        } else {
            result = std::move(bytes);
        }
    }
    // Reached on success and on reported errors alike, once the bytes are in memory; with `ec`, a
    // failed cleanup does not change the result.
    fs::remove_all(dir, ec);
    return result;
}

}  // namespace Tool
