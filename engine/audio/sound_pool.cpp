/*
 * Plays clips on a fixed row of mixer channels split into one range per group, with a slot for
 * each channel that holds the id, the volume and the clip. A start passes before_start(), picks a
 * channel and ends in start(), which fills the slot and gives the samples to the mixer. No
 * callback reports the end of a sound: channel_plays() asks the mixer, and finished slots are
 * emptied at the next start. music_channel_ marks the current track and is -1 once that track is
 * stopped or fading out. A silent pool still remembers volumes and the paused state.
 */
#include "engine/audio/sound_pool.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer_samples.h"
#include "engine/core/log.h"

namespace pelumo {
namespace {

SoundPool* g_current = nullptr;

constexpr int kMusicChannels = 2;  // the track and the one fading out under it

int group_index(SoundGroup g) {
    return static_cast<int>(g);
}

const char* group_name(SoundGroup g) {
    switch (g) {
        case SoundGroup::Music:
            return "music";
        case SoundGroup::Sound:
            return "sound";
        case SoundGroup::Interface:
            return "interface";
    }
    return "?";
}

// NaN is handled apart because std::clamp would let it through.
float clamp_volume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Negative lengths become 0, and so do those that round to it: 0.5 gives 500, 0.0004 gives 0,
// which stop_music() treats as no fade.
int milliseconds(double seconds) {
    return static_cast<int>(std::lround(std::max(0.0, seconds) * 1000));
}

}  // namespace

SoundPool* SoundPool::current() {
    return g_current;
}

SoundPool::SoundPool(SoundPoolOptions options) : options_(std::move(options)) {
    group_gain_.fill(1.0f);
    const int sound = std::max(1, options_.sound_channels);
    const int interface = std::max(1, options_.interface_channels);
    // The ranges lie end to end. With 8 sound and 4 interface channels, music has 0 to 1, sound 2
    // to 9 and interface 10 to 13, 14 slots in all.
    groups_[group_index(SoundGroup::Music)] = {0, kMusicChannels};
    groups_[group_index(SoundGroup::Sound)] = {kMusicChannels, sound};
    groups_[group_index(SoundGroup::Interface)] = {kMusicChannels + sound, interface};
    slots_.resize(static_cast<std::size_t>(kMusicChannels + sound + interface));
    // The first pool keeps the device; this one returns before making its own.
    if (g_current) {
        Log::error("sound pool: another pool is open; this one runs silent");
        return;
    }
    g_current = this;
    // Lets the destructor of a second pool leave the first one registered.
    owns_current_ = true;
    MixerDeviceOptions device = options_.device;
    if (options_.headless)
        device.driver = "dummy";
    device_ = std::make_unique<MixerDevice>(device, static_cast<int>(slots_.size()));
    if (!device_->open())
        return;
    // The handle holds the audio thread off until the constructor returns, so no buffer is mixed
    // with the groups half assigned.
    auto mixer = device_->mixer();
    for (SoundGroup g : {SoundGroup::Music, SoundGroup::Sound, SoundGroup::Interface}) {
        const GroupRange& r = groups_[group_index(g)];
        for (int c = r.first; c < r.first + r.count; ++c) mixer->set_group(c, group_index(g));
    }
}

SoundPool::~SoundPool() {
    device_.reset();  // closes the device before the clips it played are let go
    slots_.clear();
    if (owns_current_)
        g_current = nullptr;
}

int SoundPool::music_fade_ms() const {
    return milliseconds(options_.music_fade);
}

std::string SoundPool::driver() const {
    return silent() ? std::string() : device_->driver();
}

// Settles the cases in which nothing reaches the mixer. A missing clip gives kNoSound, a silent
// pool gives a fresh id so that callers see an ordinary start, and an empty result means the
// caller should go on and find a channel.
std::optional<SoundId> SoundPool::before_start(const AudioClip* clip) {
    if (!clip) {
        Log::error("sound pool: no clip to play");
        return kNoSound;
    }
    if (silent())
        return next_id();
    release_finished();
    return std::nullopt;
}

// Lets go of the clips of sounds that ended by themselves; until this runs, a finished sound keeps
// its clip in memory.
void SoundPool::release_finished() {
    for (std::size_t c = 0; c < slots_.size(); ++c) {
        if (slots_[c].clip && !channel_plays(static_cast<int>(c)))
            slots_[c] = Slot{};
    }
}

bool SoundPool::channel_plays(int channel) const {
    if (silent())
        return false;
    auto mixer = device_->mixer();
    return mixer->playing(channel);
}

// A finished sound may still have its id in a slot, so a match counts only while the mixer plays
// that channel.
int SoundPool::channel_of(SoundId id) const {
    if (id == kNoSound || silent())
        return -1;
    for (std::size_t c = 0; c < slots_.size(); ++c) {
        if (slots_[c].id == id)
            return channel_plays(static_cast<int>(c)) ? static_cast<int>(c) : -1;
    }
    return -1;
}

void SoundPool::halt(int channel) {
    // The mixer must drop the samples before the slot lets go of the clip that owns them. The
    // temporary handle unlocks the device at the end of this statement.
    device_->mixer()->halt(channel);
    slots_[static_cast<std::size_t>(channel)] = Slot{};
}

// Prefers an idle channel and otherwise stops the oldest sound of the group: with ids 7, 5 and 9
// playing, the channel of 5 is halted and returned. Other groups are never robbed.
int SoundPool::free_channel(SoundGroup group) {
    const GroupRange& r = groups_[group_index(group)];
    for (int c = r.first; c < r.first + r.count; ++c) {
        if (!channel_plays(c))
            return c;
    }
    // Ids grow with every start, so the lowest id is the item that started first.
    int channel = -1;
    for (int c = r.first; c < r.first + r.count; ++c) {
        if (channel < 0 ||
            slots_[static_cast<std::size_t>(c)].id < slots_[static_cast<std::size_t>(channel)].id) {
            channel = c;
        }
    }
    if (channel < 0)
        return -1;
    Log::warn(std::string("sound pool: every ") + group_name(group) +
              " channel is busy; stopping the oldest sound");
    halt(channel);
    return channel;
}

SoundId SoundPool::start(int channel, std::shared_ptr<const AudioClip> clip, SoundGroup group,
                         float volume, int loops, int fade_ms) {
    (void)group;  // each channel belongs to its group's range for good
    Slot& slot = slots_[static_cast<std::size_t>(channel)];
    slot = Slot{next_id(), clamp_volume(volume), std::move(clip)};
    // The mixer only reads the samples; they belong to the clip this slot holds, which
    // therefore lives while the channel plays them.
    auto mixer = device_->mixer();
    // Volume and samples are set under one lock, so the audio thread cannot play the new clip at
    // the volume of the previous one.
    mixer->set_volume(channel, slot.volume);
    // paused_ goes along so that a sound started during a pause is started as paused.
    if (!mixer->play(channel, slot.clip->mixed_->frames(), loops, fade_ms, paused_)) {
        Log::error("sound pool: clip \"" + slot.clip->name() + "\" does not start: no samples");
        slot = Slot{};
        return kNoSound;
    }
    return slot.id;
}

SoundId SoundPool::play(std::shared_ptr<const AudioClip> clip, SoundGroup group, float volume,
                        bool loop) {
    // Music is turned away because its channels are managed through music_channel_, which this
    // path does not update.
    if (group == SoundGroup::Music) {
        Log::error("sound pool: music plays through play_music");
        return kNoSound;
    }
    if (const auto early = before_start(clip.get()))
        return *early;
    const int channel = free_channel(group);
    if (channel < 0)
        return kNoSound;
    return start(channel, std::move(clip), group, volume, loop ? -1 : 0, 0);
}

SoundId SoundPool::play_music(std::shared_ptr<const AudioClip> clip, float volume) {
    if (const auto early = before_start(clip.get()))
        return *early;
    const int fade_ms = music_fade_ms();
    const GroupRange& music = groups_[group_index(SoundGroup::Music)];
    // The new track takes the music channel that is not fading out, if there is one.
    int next = -1;
    // Has to run before stop_music(), which clears music_channel_ and would make the current
    // track's channel a candidate. With a track on 0, the new one gets 1, even if 1 is still
    // fading. With no current track, an idle channel wins over a busy one.
    for (int c = music.first; c < music.first + music.count; ++c) {
        if (c != music_channel_ && (next < 0 || !channel_plays(c)))
            next = c;
    }
    // The old track fades out over the same time as the new one fades in, which makes a crossfade.
    stop_music();
    music_channel_ = next;
    const SoundId id = start(next, std::move(clip), SoundGroup::Music, volume, -1, fade_ms);
    // The previous track has already been stopped or is fading, so after a failed start there is
    // no current music.
    if (id == kNoSound)
        music_channel_ = -1;
    return id;
}

void SoundPool::stop_music() {
    if (silent() || music_channel_ < 0)
        return;
    const int channel = music_channel_;
    // Cleared before the fade begins: a track fading out no longer counts as the current music,
    // though its id can still be found through its slot.
    music_channel_ = -1;
    if (!channel_plays(channel))
        return;
    const int fade_ms = music_fade_ms();
    // A track still silent at the start of its fade-in stops at once (the mixer sees to it).
    if (fade_ms <= 0 || !device_->mixer()->fade_out(channel, fade_ms))
        halt(channel);
}

SoundId SoundPool::music_id() const {
    if (silent() || music_channel_ < 0 || !channel_plays(music_channel_))
        return kNoSound;
    return slots_[static_cast<std::size_t>(music_channel_)].id;
}

bool SoundPool::stop(SoundId id) {
    const int channel = channel_of(id);
    if (channel < 0)
        return false;
    // Otherwise a later sound on this channel could be taken for the current track.
    if (channel == music_channel_)
        music_channel_ = -1;
    halt(channel);
    return true;
}

void SoundPool::stop_group(SoundGroup group) {
    if (silent())
        return;
    const GroupRange& r = groups_[group_index(group)];
    // Halts at once, without a fade, and includes a track that is already fading out.
    for (int c = r.first; c < r.first + r.count; ++c) halt(c);
    if (group == SoundGroup::Music)
        music_channel_ = -1;
}

bool SoundPool::is_playing(SoundId id) const {
    return channel_of(id) >= 0;
}

int SoundPool::playing_count(SoundGroup group) const {
    if (silent())
        return 0;
    const GroupRange& r = groups_[group_index(group)];
    int n = 0;
    for (int c = r.first; c < r.first + r.count; ++c) n += channel_plays(c) ? 1 : 0;
    return n;
}

// Answers for a silent pool too, since the ranges are laid out before any device is opened.
int SoundPool::channel_count(SoundGroup group) const {
    return groups_[group_index(group)].count;
}

void SoundPool::set_master_volume(float volume) {
    master_ = clamp_volume(volume);
    if (!silent())
        device_->mixer()->set_master(master_);
}

void SoundPool::set_volume(SoundGroup group, float volume) {
    // Stored even when silent, so volume() returns what was set, after clamping: 1.5 reads back as
    // 1.
    group_gain_[group_index(group)] = clamp_volume(volume);
    if (!silent())
        device_->mixer()->set_group_gain(group_index(group), group_gain_[group_index(group)]);
}

float SoundPool::volume(SoundGroup group) const {
    return group_gain_[group_index(group)];
}

void SoundPool::pause_all() {
    // Remembered apart from the mixer because start() passes it on for sounds that begin during
    // the pause.
    paused_ = true;
    if (!silent())
        device_->mixer()->pause_all(true);
}

void SoundPool::resume_all() {
    paused_ = false;
    if (!silent())
        device_->mixer()->pause_all(false);
}

}  // namespace pelumo
