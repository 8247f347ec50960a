// Videos made at build time: a ".video.json" source ({"picture": "ADDRESS", "narration":
// "ADDRESS", "codec": "h264"}) becomes a short video of the picture shown for as long as its
// narration speaks, with the narration as its sound: H.264 with AAC in MP4 ("h264", the default)
// or VP9 with Opus in WebM ("vp9"), 25 pictures a second, at most 1280 pixels wide. The ffmpeg
// program runs with its arguments passed directly (no shell), single-threaded and bit-exact,
// so the same sources give the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tool {

struct VideoRequest {
    std::string picture;    // address of a picture (sprite) asset
    std::string narration;  // address of a narration or sound asset
    std::string codec = "h264";
};

// The request a ".video.json" document describes, or nullopt with `error` set.
std::optional<VideoRequest> parse_video_request(const nlohmann::json& doc, std::string* error);

// The video's bytes from the picture's PNG or JPEG bytes and the sound's WAV bytes, or nullopt
// with `error` set.
std::optional<std::vector<std::uint8_t>> make_video(const VideoRequest& request,
                                                    const std::vector<std::uint8_t>& picture,
                                                    const std::vector<std::uint8_t>& sound,
                                                    const std::string& program, std::string* error);

}  // namespace Tool
