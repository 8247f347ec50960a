// Reading one video file with FFmpeg: the container (libavformat), the first video stream's
// pictures converted to straight RGBA (libavcodec, libswscale) and the first audio stream's
// sound resampled to the sound pool's format (libswresample). Not thread-safe: the video
// player uses one decoder on its worker thread. FFmpeg sits in a module of its own
// (libpelumo-ffmpeg.so beside the engine's library), loaded when the first decoder is made; when
// it does not load, open() fails saying why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/video/video_decoder_backend.h"

namespace pelumo {

class VideoDecoder {
public:
    static constexpr int kAudioFrequency = VideoDecoderBackend::kAudioFrequency;
    static constexpr int kAudioChannels = VideoDecoderBackend::kAudioChannels;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the file and its video decoder; false with error() set when there is no file, no
    // container FFmpeg reads, no video stream or no decoder for it.
    bool open(const std::string& path);
    const std::string& error() const;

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
    std::unique_ptr<VideoDecoderBackend> backend_;
    std::string error_;
};

}  // namespace pelumo
