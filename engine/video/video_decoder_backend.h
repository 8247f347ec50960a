// What a video decoder does, as the FFmpeg module (libpelumo-ffmpeg.so, see
// ffmpeg_video_decoder.cpp) implements it; VideoDecoder loads the module and forwards to it.
// Only the standard library crosses this line, so the module needs nothing of the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelumo {

struct VideoFrame {
    double pts = 0.0;       // seconds from the start of the video
    double duration = 0.0;  // seconds this picture stays
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class VideoDecoderBackend {
public:
    static constexpr int kAudioFrequency = 44100;
    static constexpr int kAudioChannels = 2;

    virtual ~VideoDecoderBackend() = default;
    virtual bool open(const std::string& path) = 0;
    virtual const std::string& error() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double duration() const = 0;
    virtual double frame_rate() const = 0;
    virtual bool has_audio() const = 0;
    virtual bool next_frame(VideoFrame& frame) = 0;
    virtual bool rewind() = 0;
    virtual std::vector<std::int16_t> decode_audio(const std::string& path) = 0;
};

// The module's entry: a new decoder, owned by the caller.
inline constexpr const char* kFfmpegModuleName = "libpelumo-ffmpeg.so";
inline constexpr const char* kFfmpegModuleEntry = "pelumo_new_ffmpeg_video_decoder";

}  // namespace pelumo
