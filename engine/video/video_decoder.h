// Reading one video file with FFmpeg: the container (libavformat), the first video stream's
// pictures converted to straight RGBA (libavcodec, libswscale) and the first audio stream's
// sound resampled to the sound pool's format (libswresample). Not thread-safe: the video
// player uses one decoder on its worker thread.
#pragma once

#include <cstdint>
#include <memory>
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

class VideoDecoder {
public:
    static constexpr int kAudioFrequency = 44100;
    static constexpr int kAudioChannels = 2;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the file and its video decoder; false with error() set when there is no file, no
    // container FFmpeg reads, no video stream or no decoder for it.
    bool open(const std::string& path);
    const std::string& error() const { return error_; }

    int width() const;
    int height() const;
    // Length of the container in seconds, 0 when unknown.
    double duration() const;
    double frame_rate() const;
    bool has_audio() const;

    // The next picture. False at the end of the stream or when decoding fails (error() says
    // why; a truncated file ends early with its error here).
    bool next_frame(VideoFrame& frame);
    // Back to the first picture.
    bool rewind();
    // The whole sound track as interleaved 16-bit stereo at 44100 Hz (empty without one). Reads
    // the file a second time, so video decoding is not disturbed.
    std::vector<std::int16_t> decode_audio(const std::string& path);

private:
    struct State;
    std::unique_ptr<State> s_;
    std::string error_;
};

}  // namespace pelumo
