// The FFmpeg half of the video decoder, built as its own module (libpelumo-ffmpeg.so) that the
// engine loads the first time a video is opened, so runs that show no video never map FFmpeg
// and the codec libraries it pulls in. It uses nothing of the engine but the interface header.
#include "engine/video/video_decoder_backend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace pelumo {

namespace {

// The buffer has the size FFmpeg defines for its messages and starts zeroed, so it is a terminated
// string whatever av_strerror writes.
std::string av_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The deleters below take the pointer by value because most of FFmpeg's free functions want its
// address and null it; here they null the local copy.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// Returns null with error set on failure. avformat_open_input leaves nothing to free when it
// fails, so the pointer gets its owner after that check; from there on an early return closes the
// file.
Format open_format(const std::string& path, std::string& error) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        error = "cannot open: " + av_error(rc);
        return nullptr;
    }
    Format format(raw);
    // Some containers carry too little in their header, so packets are read ahead here to fill in
    // the codec parameters and frame rates used later.
    rc = avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0) {
        error = "cannot read the streams: " + av_error(rc);
        return nullptr;
    }
    return format;
}

// Makes an opened decoder for one stream, for pictures and sound alike. The stream's parameters
// must be copied into the context before avcodec_open2, since many codecs need the size or extra
// data from them to start.
Codec open_codec(AVStream* stream, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = "no decoder for the stream";
        return nullptr;
    }
    Codec ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
        error = "cannot set up the decoder";
        return nullptr;
    }
    ctx->thread_count = 2;
    const int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        error = "cannot open the decoder: " + av_error(rc);
        return nullptr;
    }
    return ctx;
}

}  // namespace

class FfmpegVideoDecoder final : public VideoDecoderBackend {
public:
    FfmpegVideoDecoder();
    ~FfmpegVideoDecoder() override;
    bool open(const std::string& path) override;
    const std::string& error() const override { return error_; }
    int width() const override;
    int height() const override;
    double duration() const override;
    double frame_rate() const override;
    bool has_audio() const override;
    bool next_frame(VideoFrame& frame) override;
    bool rewind() override;
    std::vector<std::int16_t> decode_audio(const std::string& path) override;

private:
    struct State;
    std::unique_ptr<State> s_;
    // Kept outside State so that the reason survives a failed open(), which leaves no State
    // behind.
    std::string error_;
};

// Everything belonging to one open file. Members are destroyed in reverse order, so the scaler,
// packet, frame and codec go before the container they were set up from.
struct FfmpegVideoDecoder::State {
    Format format;
    Codec codec;
    int stream = -1;
    int audio_stream = -1;
    // One frame and one packet are reused for the whole file; their contents are unreferenced
    // after each use.
    Frame frame{av_frame_alloc()};
    Packet packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, SwsFree> scaler;
    bool drained = false;  // the end of the file was sent to the decoder
    double time_base = 0.0;
    double fps = 25.0;
};

FfmpegVideoDecoder::FfmpegVideoDecoder() = default;
FfmpegVideoDecoder::~FfmpegVideoDecoder() = default;

// Builds the new state in a local and stores it in s_ as the last step. After a failure s_ is
// therefore null, the getters return zero or false, and next_frame() refuses to run.
bool FfmpegVideoDecoder::open(const std::string& path) {
    s_.reset();
    error_.clear();
    auto s = std::make_unique<State>();
    s->format = open_format(path, error_);
    if (!s->format)
        return false;
    s->stream = av_find_best_stream(s->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s->stream < 0) {
        error_ = "no video stream";
        return false;
    }
    // A negative index here is no error: the video is silent and has_audio() returns false.
    s->audio_stream = av_find_best_stream(s->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVStream* stream = s->format->streams[s->stream];
    s->codec = open_codec(stream, error_);
    if (!s->codec)
        return false;
    if (s->codec->width <= 0 || s->codec->height <= 0) {
        error_ = "the video has no picture size";
        return false;
    }
    s->time_base = av_q2d(stream->time_base);
    const AVRational rate = av_guess_frame_rate(s->format.get(), stream, nullptr);
    // Without a usable rate the default of 25 stays, which keeps 1.0 / fps in next_frame() finite.
    if (rate.num > 0 && rate.den > 0)
        s->fps = av_q2d(rate);
    s_ = std::move(s);
    return true;
}

int FfmpegVideoDecoder::width() const {
    return s_ ? s_->codec->width : 0;
}
int FfmpegVideoDecoder::height() const {
    return s_ ? s_->codec->height : 0;
}
double FfmpegVideoDecoder::frame_rate() const {
    return s_ ? s_->fps : 0.0;
}
bool FfmpegVideoDecoder::has_audio() const {
    return s_ && s_->audio_stream >= 0;
}

double FfmpegVideoDecoder::duration() const {
    // An unknown duration is a negative marker value in FFmpeg, so this test catches it as well as
    // zero. Known ones count in AV_TIME_BASE units: 12500000 becomes 12.5 seconds.
    if (!s_ || s_->format->duration <= 0)
        return 0.0;
    return static_cast<double>(s_->format->duration) / AV_TIME_BASE;
}

// Asks the decoder for a picture first and feeds it packets when it answers EAGAIN, because one
// packet may yield no picture yet or several. The picture is then converted to RGBA in the
// caller's buffer with its time in seconds.
bool FfmpegVideoDecoder::next_frame(VideoFrame& out) {
    if (!s_)
        return false;
    State& s = *s_;
    while (true) {
        int rc = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (rc == 0)
            break;
        // The decoder has handed out everything after the drain. error_ is left alone, so a read
        // error noted earlier still reaches the caller.
        if (rc == AVERROR_EOF)
            return false;
        if (rc != AVERROR(EAGAIN)) {
            error_ = "decoding stopped: " + av_error(rc);
            return false;
        }
        if (s.drained)
            return false;
        // Feed the decoder the next packet of the stream, or the end of the stream.
        while (true) {
            rc = av_read_frame(s.format.get(), s.packet.get());
            if (rc < 0) {
                if (rc != AVERROR_EOF)
                    error_ = "reading stopped: " + av_error(rc);
                // The null packet tells the decoder that no more input comes, so it releases the
                // pictures it holds back for reordering. This also happens after a read error, so
                // a truncated file still shows what was decoded.
                s.drained = true;
                avcodec_send_packet(s.codec.get(), nullptr);
                break;
            }
            const bool ours = s.packet->stream_index == s.stream;
            if (ours) {
                rc = avcodec_send_packet(s.codec.get(), s.packet.get());
                // The decoder keeps its own reference to the data, so the packet can be released
                // whether or not it was accepted.
                av_packet_unref(s.packet.get());
                // A damaged packet is skipped; the decoder goes on with the next one.
                if (rc < 0 && rc != AVERROR(EAGAIN))
                    error_ = "a damaged packet was skipped: " + av_error(rc);
                // Leaves the inner loop to ask for a picture again; packets of other streams are
                // dropped below and reading goes on.
                break;
            }
            av_packet_unref(s.packet.get());
        }
    }
    AVFrame* f = s.frame.get();
    const int w = f->width;
    const int h = f->height;
    // sws_getCachedContext either returns the old context or frees it and makes another, so
    // ownership is released before the call. This lets size or pixel format change in the middle
    // of a stream.
    s.scaler.reset(sws_getCachedContext(s.scaler.release(), w, h,
                                        static_cast<AVPixelFormat>(f->format), w, h,
                                        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!s.scaler) {
        error_ = "cannot convert the picture";
        av_frame_unref(f);
        return false;
    }
    out.width = w;
    out.height = h;
    // The cast comes first so the product is computed in size_t rather than int. A 1920 by 1080
    // picture takes 8294400 bytes.
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    // RGBA is packed in a single plane, so the other three stay unused; rows follow each other
    // without padding.
    uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(s.scaler.get(), f->data, f->linesize, 0, h, planes, strides);
    const std::int64_t ts = f->best_effort_timestamp;
    const AVStream* stream = s.format->streams[s.stream];
    // Some streams do not start at zero. With a time base of 1/1000, a start of 1000 and a
    // timestamp of 1500, the picture is at 0.5 seconds.
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    out.pts = ts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(ts - start) * s.time_base;
    // Pictures stamped before the declared start would get a negative time; they count as time
    // zero.
    out.pts = std::max(0.0, out.pts);
    out.duration = 1.0 / s.fps;
    av_frame_unref(f);
    return true;
}

// Seeks to the key frame at or before timestamp 0. The flush drops pictures from the old position
// and ends the drained state, without which the decoder would refuse new packets.
bool FfmpegVideoDecoder::rewind() {
    if (!s_)
        return false;
    const int rc = av_seek_frame(s_->format.get(), s_->stream, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(s_->codec.get());
    s_->drained = false;
    if (rc < 0) {
        error_ = "cannot go back to the start: " + av_error(rc);
        return false;
    }
    return true;
}

// Works on its own container and codec, leaving s_ and error_ untouched. A failure during setup
// gives an empty vector, with the reason dropped.
std::vector<std::int16_t> FfmpegVideoDecoder::decode_audio(const std::string& path) {
    std::vector<std::int16_t> out;
    std::string error;
    Format format = open_format(path, error);
    if (!format)
        return out;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return out;
    Codec codec = open_codec(format->streams[index], error);
    if (!codec)
        return out;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, kAudioFrequency, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0)
        return out;
    std::unique_ptr<SwrContext, SwrFree> swr(raw);
    if (swr_init(swr.get()) < 0)
        return out;
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    // Appends one decoded frame to out, resampled; null asks the resampler for the samples it
    // still holds.
    auto convert = [&](const AVFrame* f) {
        // This is an upper bound, so out grows by it and is then cut to what was written. With
        // room for 1200 samples and 1115 produced, 2400 values are added and 2230 remain. A
        // negative result restores the earlier length.
        const int room = swr_get_out_samples(swr.get(), f ? f->nb_samples : 0);
        if (room <= 0)
            return;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(room) * kAudioChannels);
        uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
        const int got = swr_convert(swr.get(), &dst, room,
                                    f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                    f ? f->nb_samples : 0);
        out.resize(at + static_cast<std::size_t>(std::max(got, 0)) * kAudioChannels);
    };
    auto receive = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        // A packet the decoder rejects is skipped. Emptying the decoder after each accepted one
        // leaves it ready for the next.
        if (packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            receive();
        av_packet_unref(packet.get());
    }
    // The order matters: the codec's delayed frames must pass through the resampler before its own
    // tail is taken, or the end of the sound would be lost.
    avcodec_send_packet(codec.get(), nullptr);
    receive();
    convert(nullptr);
    return out;
}

// C linkage keeps the symbol name unmangled, so it can be found by the plain string in
// kFfmpegModuleEntry.
extern "C" VideoDecoderBackend* pelumo_new_ffmpeg_video_decoder() {
    return new FfmpegVideoDecoder();
}

}  // namespace pelumo
