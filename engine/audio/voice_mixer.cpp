/*
 * Mixes a row of voices into one interleaved 16-bit stereo buffer. A voice's sample span doubles
 * as its busy flag: an empty span means the channel is free, so starting, stopping, playing
 * through and fading out all come down to setting or clearing it. The control methods change a
 * voice's fields and take effect at the next mix(), which alone moves position, loop count and
 * fade progress forward. Channel numbers out of range are ignored or answered with false.
 */
#include "engine/audio/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace pelumo {
namespace {

// Rounds down: 10 ms is 441 frames, 1 ms is 44. Zero or a negative time gives 0, which the callers
// take as no fade.
std::size_t frames_of(int ms) {
    return ms > 0 ? static_cast<std::size_t>(ms) * VoiceMixer::kFrequency / 1000 : 0;
}

}  // namespace

VoiceMixer::Voice* VoiceMixer::voice(int channel) {
    return channel >= 0 && channel < channels() ? &voices_[static_cast<std::size_t>(channel)]
                                                : nullptr;
}

const VoiceMixer::Voice* VoiceMixer::voice(int channel) const {
    return channel >= 0 && channel < channels() ? &voices_[static_cast<std::size_t>(channel)]
                                                : nullptr;
}

bool VoiceMixer::playing(int channel) const {
    const Voice* v = voice(channel);
    return v && !v->samples.empty();
}

bool VoiceMixer::fading_out(int channel) const {
    const Voice* v = voice(channel);
    return v && !v->samples.empty() && v->fade == Fade::Out;
}

// Volume and group stay as they were on the channel, so a caller that wants others for the new
// item must set them itself.
bool VoiceMixer::play(int channel, std::span<const std::int16_t> samples, int loops, int fade_ms,
                      bool paused) {
    Voice* v = voice(channel);
    // Whole frames only.
    samples = samples.first(samples.size() - samples.size() % 2);
    if (!v || samples.empty())
        return false;
    v->samples = samples;
    v->position = 0;
    v->loops = loops;
    v->paused = paused;
    v->fade_frames = frames_of(fade_ms);
    v->fade_done = 0;
    v->fade_from = 0.0f;
    v->fade = v->fade_frames > 0 ? Fade::In : Fade::None;
    return true;
}

void VoiceMixer::halt(int channel) {
    if (Voice* v = voice(channel)) {
        v->samples = {};
        v->fade = Fade::None;
        v->paused = false;
    }
}

// With fade_from 0.8 and 100 of 400 frames done, t is 0.25 and a fade-out stands at 0.6.
float VoiceMixer::fade_level(const Voice& v) {
    if (v.fade == Fade::None || v.fade_frames == 0)
        return 1.0f;
    const float t = static_cast<float>(v.fade_done) / static_cast<float>(v.fade_frames);  // 0 … 1
    return v.fade == Fade::In ? t : v.fade_from * (1.0f - t);
}

bool VoiceMixer::fade_out(int channel, int fade_ms) {
    Voice* v = voice(channel);
    if (!v || v->samples.empty())
        return false;
    const std::size_t frames = frames_of(fade_ms);
    // Read before the fade fields are overwritten, so a fade-in cut short at 0.4 goes down from
    // 0.4 instead of jumping to full level. On a paused channel the fade waits, and the channel
    // stays busy, until it is resumed.
    const float level = fade_level(*v);
    if (frames == 0 || level <= 0.0f) {  // nothing would be heard of the fade
        halt(channel);
        return true;
    }
    v->fade_from = level;
    v->fade = Fade::Out;
    v->fade_frames = frames;
    v->fade_done = 0;
    return true;
}

void VoiceMixer::set_volume(int channel, float volume) {
    if (Voice* v = voice(channel))
        v->volume = volume;
}

void VoiceMixer::set_group(int channel, int group) {
    if (Voice* v = voice(channel))
        v->group = std::clamp(group, 0, kGroups - 1);
}

void VoiceMixer::set_group_gain(int group, float gain) {
    if (group >= 0 && group < kGroups)
        group_gain_[static_cast<std::size_t>(group)] = gain;
}

void VoiceMixer::pause(int channel, bool paused) {
    if (Voice* v = voice(channel))
        v->paused = paused;
}

void VoiceMixer::pause_all(bool paused) {
    for (Voice& v : voices_) v.paused = paused;
}

void VoiceMixer::mix(std::span<std::int16_t> out) {
    const std::size_t frames = out.size() / 2;
    sum_.assign(frames * 2, 0.0f);
    for (Voice& v : voices_) {
        if (v.samples.empty() || v.paused)
            continue;
        const float gain = master_ * group_gain_[static_cast<std::size_t>(v.group)] * v.volume;
        for (std::size_t f = 0; f < frames && !v.samples.empty(); ++f) {
            float level = gain;
            if (v.fade != Fade::None) {
                // The level is taken before the count goes up: a four-frame fade-in plays at 0,
                // 0.25, 0.5 and 0.75, then at full gain. The last frame of a fade-out is not mixed
                // at all.
                level *= fade_level(v);
                if (++v.fade_done >= v.fade_frames) {
                    if (v.fade == Fade::Out) {
                        v.samples = {};  // faded out: the channel is free
                        break;
                    }
                    v.fade = Fade::None;
                }
            }
            sum_[2 * f] += static_cast<float>(v.samples[v.position]) * level;
            sum_[2 * f + 1] += static_cast<float>(v.samples[v.position + 1]) * level;
            v.position += 2;
            if (v.position >= v.samples.size()) {
                v.position = 0;
                // A count of 2 gives three passes; a negative count is left alone and loops for
                // ever. The next pass continues in the same buffer, without a gap.
                if (v.loops == 0)
                    v.samples = {};  // played through
                else if (v.loops > 0)
                    --v.loops;
            }
        }
        if (v.samples.empty())
            v.fade = Fade::None;
    }
    // Clipping waits until all voices are summed, so loud voices of opposite sign can still
    // cancel; 30000 + 10000 becomes 32767 instead of wrapping round.
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(sum_[i]), -32768L, 32767L));
}

}  // namespace pelumo
