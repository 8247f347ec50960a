// The sound pool: every sound the app makes goes through it. One music track (looping, faded
// in and out), a group of sound channels (voices, effects) and a group of interface-sound
// channels, mixed by the engine's VoiceMixer on SDL's audio device. Each played item gets an id
// that is never reused; it can be stopped by id (its channel is free at once) and asked whether it
// still plays. A master volume and one volume per group scale the output; pause and resume act on
// everything.
//
// Headless runs use SDL's dummy audio driver through the same code. When the device cannot be
// opened the pool runs silent: the failure is logged once, every call still answers (play and
// play_music return fresh ids, volumes and the pause state are kept), but nothing plays, so
// is_playing() is false for every id and stop() finds nothing to stop.
//
// Main thread only. One pool is open at a time (it is the process's sound output); a second pool
// made while one exists runs silent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer_device.h"

namespace pelumo {

enum class SoundGroup { Music, Sound, Interface };

using SoundId = int;
inline constexpr SoundId kNoSound = -1;

struct SoundPoolOptions {
    // Headless: SDL's "dummy" driver whatever `device.driver` says.
    bool headless = false;
    MixerDeviceOptions device;
    int sound_channels = 16;
    int interface_channels = 8;
    // Fade of a music track in and out, seconds.
    double music_fade = 1.0;
};

class SoundPool {
public:
    explicit SoundPool(SoundPoolOptions options = {});
    ~SoundPool();
    SoundPool(const SoundPool&) = delete;
    SoundPool& operator=(const SoundPool&) = delete;

    // The open pool of this process, or null.
    static SoundPool* current();

    // No device: nothing is heard (see above).
    bool silent() const { return !device_ || !device_->open(); }
    // The SDL audio driver in use, "" when silent.
    std::string driver() const;

    // Starts `clip` looping as the music track, fading in; the track playing before fades out
    // over the same time. kNoSound for a null clip.
    SoundId play_music(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);
    // Fades the music out.
    void stop_music();
    // The id of the current track (the last one started and not stopped), or kNoSound. A track
    // fading out after stop_music() or under a newer track is no longer current, but it still
    // answers is_playing() until its fade ends.
    SoundId music_id() const;

    // Plays `clip` once (or looping) on a free channel of the sound or interface group; when
    // every channel of the group is busy the item that started first is stopped for it.
    // kNoSound for a null clip or the music group.
    SoundId play(std::shared_ptr<const AudioClip> clip, SoundGroup group = SoundGroup::Sound,
                 float volume = 1.0f, bool loop = false);
    // Stops the item now and frees its channel (a music track too, without fade). False when
    // it had already ended or was never played.
    bool stop(SoundId id);
    // Stops every item of a group now (music: without fade).
    void stop_group(SoundGroup group);
    bool is_playing(SoundId id) const;
    // Items of the group that are playing now (paused ones included).
    int playing_count(SoundGroup group) const;
    int channel_count(SoundGroup group) const;

    // Volumes run from 0 to 1 (clamped). The master volume scales everything, a group volume
    // its group, an item's own volume that item; they apply to playing items at once.
    void set_master_volume(float volume);
    float master_volume() const { return master_; }
    void set_volume(SoundGroup group, float volume);
    float volume(SoundGroup group) const;

    // Pauses every item; items started while paused start paused. Resume continues them all.
    void pause_all();
    void resume_all();
    bool paused() const { return paused_; }

private:
    struct Slot {
        SoundId id = kNoSound;
        float volume = 1.0f;
        std::shared_ptr<const AudioClip> clip;
    };
    struct GroupRange {
        int first = 0;
        int count = 0;
    };

    // What a play call answers before it starts anything: kNoSound without a clip, a fresh id
    // when silent; nothing when it can start.
    std::optional<SoundId> before_start(const AudioClip* clip);
    // Lets go of the clips of items that have ended by themselves.
    void release_finished();
    int free_channel(SoundGroup group);
    SoundId start(int channel, std::shared_ptr<const AudioClip> clip, SoundGroup group,
                  float volume, int loops, int fade_ms);
    void halt(int channel);
    int music_fade_ms() const;
    bool channel_plays(int channel) const;
    int channel_of(SoundId id) const;
    SoundId next_id() { return next_id_++; }

    std::unique_ptr<MixerDevice> device_;
    SoundPoolOptions options_;
    std::array<GroupRange, 3> groups_{};
    std::vector<Slot> slots_;
    // The gain of each group's channels (the mixer has its own copy).
    std::array<float, 3> group_gain_{};
    float master_ = 1.0f;
    bool paused_ = false;
    int music_channel_ = -1;
    SoundId next_id_ = 1;
    bool owns_current_ = false;
};

}  // namespace pelumo
