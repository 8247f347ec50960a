// Plays animations of one skeleton on numbered tracks. A track plays one entry at a time and
// keeps a queue of entries that follow it. Setting an animation replaces what a track plays (and
// empties its queue); adding one queues it: with delay 0 it starts when the entry before it
// ends, for a looping entry at the end of its current loop. A later track's timelines override an
// earlier one's for the same property.
//
// Notices, delivered after each update() in the order things happened (listeners may set, add or
// clear animations): start, complete (at the end of every loop of a looping entry, once for a
// non-looping one), end (the entry was replaced, followed, or cleared) and event (each event key
// an entry passes, once per pass, also when one update spans several passes).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/event.h"
#include "engine/skeleton/skeleton.h"

namespace pelumo {

class TrackEntry {
public:
    const Animation& animation() const { return *animation_; }
    const std::string& animation_name() const { return animation_->name(); }
    int track_index() const { return track_; }
    bool loop() const { return loop_; }
    // Seconds this entry has played (its own time, time scale applied).
    double track_time() const { return time_; }
    // The time within the animation that is shown.
    double animation_time() const;
    // Loops completed so far (1 after a non-looping entry completed).
    int completed_loops() const { return completed_; }
    float time_scale = 1.0f;

private:
    friend class AnimationState;
    TrackEntry(const Animation& a, int track, bool loop, double delay)
        : animation_(&a), track_(track), loop_(loop), delay_(delay) {}
    const Animation* animation_;
    int track_;
    bool loop_;
    double delay_;     // seconds to wait once the entry before it ended
    double wait_ = 0;  // still to wait before this entry plays (a delayed first entry)
    double time_ = 0;
    int completed_ = 0;           // loops completed
    std::size_t next_event_ = 0;  // first event key of the current pass not yet fired
    bool started_ = false;
    bool ended_ = false;
    std::vector<int> attachment_keys_;  // per timeline: the attachment key last applied
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    // Replaces what track `track` plays by animation `name`; null (and a warning) when the
    // skeleton has no such animation, and then the track is left as it was.
    std::shared_ptr<TrackEntry> set_animation(int track, const std::string& name, bool loop);
    // Queues animation `name` on track `track`; it starts `delay` seconds after the entry before
    // it ends (a looping one: the end of its current loop). On an empty track it starts after
    // `delay` seconds.
    std::shared_ptr<TrackEntry> add_animation(int track, const std::string& name, bool loop,
                                              float delay = 0);
    // Empties every track at once (current entries and queues); the skeleton keeps its pose.
    void clear_tracks();
    void clear_track(int track);
    // The entry a track plays, or null.
    std::shared_ptr<TrackEntry> current(int track) const;
    std::size_t track_count() const { return tracks_.size(); }
    bool playing() const;

    // Advances every track by `delta` seconds (scaled by time_scale) and then delivers notices.
    void update(double delta);
    // Poses the skeleton for the current time of every track (world transforms not included).
    void apply(Skeleton& skeleton);

    float time_scale = 1.0f;

    Event<const TrackEntry&> on_start;
    Event<const TrackEntry&> on_complete;
    Event<const TrackEntry&> on_end;
    Event<const TrackEntry&, const EventKey&> on_event;

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::deque<std::shared_ptr<TrackEntry>> queue;
        // The animation played before the current one: what only it drove goes back to the
        // setup pose when the current one is first applied.
        const Animation* replaced = nullptr;
    };
    enum class NoticeKind : std::uint8_t { Start, Complete, End, Event };
    struct Notice {
        NoticeKind kind;
        std::shared_ptr<TrackEntry> entry;
        const EventKey* event = nullptr;
    };

    Track& track(int index);
    std::shared_ptr<TrackEntry> make_entry(int track, const std::string& name, bool loop,
                                           double delay);
    void advance(Track& track, double delta);
    // Plays `entry` from its time to `to`, noting events and completions.
    void play(const std::shared_ptr<TrackEntry>& entry, double to);
    void fire_events(const std::shared_ptr<TrackEntry>& entry, double local_time);
    void end_entry(const std::shared_ptr<TrackEntry>& entry);
    void start_entry(Track& track, std::shared_ptr<TrackEntry> entry);
    void deliver();

    std::shared_ptr<const SkeletonData> data_;
    std::vector<Track> tracks_;
    std::vector<Notice> notices_;
    bool delivering_ = false;
};

}  // namespace pelumo
