/*
 * Looks up the FFmpeg module's entry function in the constructor and forwards the calls to the
 * backend it creates. Without a backend the calls return false, zero or empty, so callers need no
 * check of their own.
 */
#include "engine/video/video_decoder.h"

#include "engine/core/module_loader.h"

namespace pelumo {

VideoDecoder::VideoDecoder() {
    using NewEntry = VideoDecoderBackend* (*)();
    std::string why_not;
    // The looked-up address carries no type, so NewEntry must match the signature of the module's
    // entry function exactly.
    auto entry =
        reinterpret_cast<NewEntry>(module_entry(kFfmpegModuleName, kFfmpegModuleEntry, why_not));
    if (entry)
        backend_.reset(entry());
    else
        error_ = "video decoding is not available: " + why_not;
}

VideoDecoder::~VideoDecoder() = default;

const std::string& VideoDecoder::error() const {
    // Without a backend this is the load failure kept by the constructor, which open() does not
    // change.
    return backend_ ? backend_->error() : error_;
}

bool VideoDecoder::open(const std::string& path) {
    return backend_ && backend_->open(path);
}

int VideoDecoder::width() const {
    return backend_ ? backend_->width() : 0;
}

int VideoDecoder::height() const {
    return backend_ ? backend_->height() : 0;
}

double VideoDecoder::duration() const {
    return backend_ ? backend_->duration() : 0.0;
}

double VideoDecoder::frame_rate() const {
    return backend_ ? backend_->frame_rate() : 0.0;
}

bool VideoDecoder::has_audio() const {
    return backend_ && backend_->has_audio();
}

bool VideoDecoder::next_frame(VideoFrame& frame) {
    return backend_ && backend_->next_frame(frame);
}

bool VideoDecoder::rewind() {
    return backend_ && backend_->rewind();
}

std::vector<std::int16_t> VideoDecoder::decode_audio(const std::string& path) {
    return backend_ ? backend_->decode_audio(path) : std::vector<std::int16_t>{};
}

}  // namespace pelumo
