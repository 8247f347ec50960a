/*
 * Runs skeleton animations on independent tracks and writes the result onto a skeleton. Entries
 * are made from the skeleton data, wait in a track's queue and become current one at a time;
 * update() moves each current entry forward in time, and apply() turns that time into bone, slot
 * colour and attachment values. Playback never calls listeners directly: it collects notices in
 * one shared list that deliver() empties once the tracks are consistent again. Tracks are applied
 * in index order, so a higher track overwrites what a lower one wrote in the same call.
 */
#include "engine/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace pelumo {

namespace {
// Times this close to a loop's end count as reaching it, so frame steps that add up to a whole
// loop (50 steps of 0.02 s) complete it in that frame.
constexpr double kEpsilon = 1e-6;
// At most this many passes of one entry are played in one update (a guard against a tiny
// duration with a huge step).
constexpr int kMaxPassesPerUpdate = 10000;
}  // namespace

// time_ keeps growing past the end of a non-looping entry, so the min holds its last frame.
double TrackEntry::animation_time() const {
    const double d = animation_->duration();
    if (d <= 0)
        return 0;
    if (!loop_)
        return std::min(time_, d);
    // Subtracting counted loops, not taking a remainder, keeps the shown time in step with the
    // Complete notices: with d = 1, time_ 2.25 and completed_ 2 this gives 0.25. The lower clamp
    // matters when a loop was completed up to kEpsilon early and the difference is slightly
    // negative; the upper one when completed_ lags behind time_ after the pass limit.
    return std::clamp(time_ - completed_ * d, 0.0, d);
}

namespace {

// Sets what a timeline drives from its value `v`: bone values relative to the setup pose, the
// slot colour as it is.
void set_value(Skeleton& skeleton, TimelineKind kind, int target, const float* v) {
    // Each value is computed from the setup data and not from the bone's present value, so
    // applying the same time twice gives the same pose: setup x 10 with a key value of 5 is 15
    // each time.
    switch (kind) {
        case TimelineKind::Translate: {
            Bone& b = skeleton.bones()[target];
            b.x = b.data->x + v[0];
            b.y = b.data->y + v[1];
            break;
        }
        case TimelineKind::Rotate: {
            Bone& b = skeleton.bones()[target];
            b.rotation = b.data->rotation + v[0];
            break;
        }
        case TimelineKind::Scale: {
            Bone& b = skeleton.bones()[target];
            b.scale_x = b.data->scale_x * v[0];
            b.scale_y = b.data->scale_y * v[1];
            break;
        }
        case TimelineKind::Color:
            skeleton.slots()[target].color = Color{v[0], v[1], v[2], v[3]};
            break;
        // Attachments are names picked by key, not floats; apply() and set_to_setup() handle them
        // through set_slot_attachment().
        case TimelineKind::Attachment:
            break;
    }
}

// Puts what `timeline` drives back to the setup pose.
void set_to_setup(Skeleton& skeleton, const Timeline& timeline) {
    // Neutral inputs for set_value(): offsets are added, so 0 leaves the setup value, while scale
    // is multiplied and needs 1.
    static constexpr float kNeutral[4] = {0, 0, 0, 0};
    static constexpr float kUnit[4] = {1, 1, 1, 1};
    switch (timeline.kind) {
        case TimelineKind::Translate:
        case TimelineKind::Rotate:
            set_value(skeleton, timeline.kind, timeline.target, kNeutral);
            break;
        case TimelineKind::Scale:
            set_value(skeleton, timeline.kind, timeline.target, kUnit);
            break;
        case TimelineKind::Color: {
            // Colour timelines hold absolute values, so no neutral input exists and the setup
            // colour is copied directly.
            Slot& s = skeleton.slots()[timeline.target];
            s.color = s.data->color;
            break;
        }
        case TimelineKind::Attachment: {
            const SlotData& sd = *skeleton.slots()[timeline.target].data;
            skeleton.set_slot_attachment(timeline.target,
                                         sd.attachment.empty() ? nullptr : &sd.attachment);
            break;
        }
    }
}

}  // namespace

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

// Grows the track list on demand. Growing may move the tracks, so a returned reference must not be
// used after anything that can add a track, listeners called by deliver() included.
AnimationState::Track& AnimationState::track(int index) {
    if (index >= static_cast<int>(tracks_.size()))
        tracks_.resize(static_cast<std::size_t>(index) + 1);
    return tracks_[static_cast<std::size_t>(index)];
}

std::shared_ptr<TrackEntry> AnimationState::make_entry(int track_index, const std::string& name,
                                                       bool loop, double delay) {
    if (track_index < 0) {
        Log::warn("skeleton \"" + data_->name() + "\": track " + std::to_string(track_index) +
                  " does not exist");
        return nullptr;
    }
    const Animation* a = data_->find_animation(name);
    if (!a) {
        Log::warn("skeleton \"" + data_->name() + "\": no animation \"" + name + "\"");
        return nullptr;
    }
    auto entry = std::shared_ptr<TrackEntry>(new TrackEntry(*a, track_index, loop, delay));
    // -2 equals no key index, so the first attachment key reached is always applied.
    entry->attachment_keys_.assign(a->timelines().size(), -2);
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::set_animation(int track_index, const std::string& name,
                                                          bool loop) {
    // The entry is made before the track is touched, so a bad index or name neither grows the
    // track list nor disturbs what is playing.
    auto entry = make_entry(track_index, name, loop, 0);
    if (!entry)
        return nullptr;
    Track& t = track(track_index);
    for (auto& queued : t.queue) queued->ended_ = true;  // never started: no notices
    t.queue.clear();
    start_entry(t, entry);
    deliver();
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::add_animation(int track_index, const std::string& name,
                                                          bool loop, float delay) {
    auto entry = make_entry(track_index, name, loop, std::max(0.0f, delay));
    if (!entry)
        return nullptr;
    Track& t = track(track_index);
    if (!t.current) {
        // Only an entry put on an empty track counts down wait_. For a queued one, advance() works
        // the delay into the hand-over time instead.
        entry->wait_ = entry->delay_;
        start_entry(t, entry);
        deliver();
    } else {
        t.queue.push_back(entry);
    }
    return entry;
}

void AnimationState::start_entry(Track& t, std::shared_ptr<TrackEntry> entry) {
    // The old entry ends before the new one starts, so listeners get End before Start.
    if (t.current) {
        t.replaced = &t.current->animation();
        end_entry(t.current);
    }
    t.current = std::move(entry);
    // An entry that still has to wait is current but not started; advance() sends its Start when
    // the wait runs out.
    if (t.current->wait_ <= 0) {
        t.current->started_ = true;
        notices_.push_back({NoticeKind::Start, t.current});
    }
}

void AnimationState::end_entry(const std::shared_ptr<TrackEntry>& entry) {
    if (entry->ended_)
        return;
    entry->ended_ = true;
    // An entry removed while still waiting gives no End, so each End follows a Start.
    if (entry->started_)
        notices_.push_back({NoticeKind::End, entry});
}

void AnimationState::clear_track(int track_index) {
    if (track_index < 0 || track_index >= static_cast<int>(tracks_.size()))
        return;
    Track& t = tracks_[static_cast<std::size_t>(track_index)];
    if (t.current)
        end_entry(t.current);
    for (auto& queued : t.queue) queued->ended_ = true;
    // The track is emptied before listeners run, so an animation they set from the End notice is
    // not wiped out.
    t = Track{};
    deliver();
}

void AnimationState::clear_tracks() {
    for (Track& t : tracks_) {
        if (t.current)
            end_entry(t.current);
        for (auto& queued : t.queue) queued->ended_ = true;
    }
    tracks_.clear();
    deliver();
}

std::shared_ptr<TrackEntry> AnimationState::current(int track_index) const {
    if (track_index < 0 || track_index >= static_cast<int>(tracks_.size()))
        return nullptr;
    return tracks_[static_cast<std::size_t>(track_index)].current;
}

bool AnimationState::playing() const {
    // A finished non-looping entry stays current until it is replaced or cleared, so it still
    // counts as playing, as does one that is waiting.
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [](const Track& t) { return t.current != nullptr; });
}

void AnimationState::update(double delta) {
    delta *= time_scale;
    // Time never runs backwards. A zero step still goes through advance(), which lets a new entry
    // fire its events at time 0.
    if (delta < 0)
        delta = 0;
    for (std::size_t i = 0; i < tracks_.size(); ++i) advance(tracks_[i], delta);
    deliver();
}

// Spends one time step on a track, possibly across several entries. Each turn of the loop either
// returns or takes one entry from the queue, so it ends.
void AnimationState::advance(Track& t, double delta) {
    double remaining = delta;  // in state time
    while (t.current) {
        const std::shared_ptr<TrackEntry> e = t.current;
        if (e->wait_ > 0) {
            if (remaining + kEpsilon < e->wait_) {
                e->wait_ -= remaining;
                return;
            }
            // What is left after the wait is played at once: with 0.1 s to wait and a step of 0.6
            // s, the entry plays 0.5 s.
            remaining = std::max(0.0, remaining - e->wait_);
            e->wait_ = 0;
            e->started_ = true;
            notices_.push_back({NoticeKind::Start, e});
        }
        const double scale = std::max(0.0f, e->time_scale);
        const double target = e->time_ + remaining * scale;
        // When the next queued entry takes over, in this entry's time.
        double boundary = -1;
        if (!t.queue.empty()) {
            const double d = e->animation().duration();
            // A looping entry ends at the end of the loop in progress.
            const double end = e->loop_ ? (e->completed_ + 1) * d : d;
            // The delay is in state time, so it is scaled into this entry's time. The max covers
            // an entry queued late: if a non-looping entry of length 1 is already at 5 and the
            // next has delay 0.5, the boundary is 5, not 1.5, and the next takes over at once.
            boundary = std::max(e->time_, end + t.queue.front()->delay_ * scale);
        }
        const bool hand_over = boundary >= 0 && target >= boundary - kEpsilon;
        play(e, hand_over ? boundary : target);
        if (!hand_over)
            return;
        // Converts the overshoot back to state time for the next entry: with target 1.5, boundary
        // 1 and scale 2, it gets 0.25 s.
        remaining = scale > 0 ? std::max(0.0, (target - boundary) / scale) : 0.0;
        std::shared_ptr<TrackEntry> next = t.queue.front();
        t.queue.pop_front();
        start_entry(t, std::move(next));
    }
}

void AnimationState::fire_events(const std::shared_ptr<TrackEntry>& e, double local_time) {
    const auto& events = e->animation().events();
    // Relies on events being sorted by time, since it stops at the first later key. next_event_
    // moves past each fired key, so a key fired slightly early through kEpsilon does not fire
    // again in the same pass.
    while (e->next_event_ < events.size() && events[e->next_event_].time <= local_time + kEpsilon) {
        notices_.push_back({NoticeKind::Event, e, &events[e->next_event_]});
        ++e->next_event_;
    }
}

void AnimationState::play(const std::shared_ptr<TrackEntry>& e, double to) {
    const double d = e->animation().duration();
    // Lets an entry without length complete on its first update even if the step is zero.
    const bool first = e->time_ == 0 && e->completed_ == 0;
    if (to < e->time_)
        to = e->time_;
    const bool moved = to > e->time_ || first;
    e->time_ = to;
    if (d <= 0) {
        // An animation without length completes at once; a looping one on every update.
        if (!moved || (!e->loop_ && e->completed_ > 0))
            return;
        fire_events(e, 0);
        e->next_event_ = 0;
        ++e->completed_;
        notices_.push_back({NoticeKind::Complete, e});
        return;
    }
    // Each turn handles one pass of a looping entry. With d = 1, nothing completed and to = 2.3,
    // two turns fire the remaining keys and a Complete each, and the third fires keys up to 0.3.
    // If the limit is hit, completed_ stays behind and the next update carries on from there.
    for (int passes = 0; passes < kMaxPassesPerUpdate; ++passes) {
        if (!e->loop_) {
            fire_events(e, std::min(to, d));
            if (to >= d - kEpsilon && e->completed_ == 0) {
                e->completed_ = 1;
                notices_.push_back({NoticeKind::Complete, e});
            }
            return;
        }
        const double local = to - e->completed_ * d;
        if (local < d - kEpsilon) {
            fire_events(e, local);
            return;
        }
        fire_events(e, d);
        ++e->completed_;
        e->next_event_ = 0;
        notices_.push_back({NoticeKind::Complete, e});
    }
}

void AnimationState::deliver() {
    // Reached when a listener changes a track or calls update(): its notices join the end of the
    // list, which keeps the order and avoids nested delivery.
    if (delivering_)
        return;  // the outer delivery picks these up
    delivering_ = true;
    for (std::size_t i = 0; i < notices_.size(); ++i) {
        // Copied, because a listener may append to notices_ and move its elements; the copy also
        // keeps the entry alive during the call. The index loop is needed for the same reason.
        const Notice n = notices_[i];
        switch (n.kind) {
            case NoticeKind::Start:
                on_start.invoke(*n.entry);
                break;
            case NoticeKind::Complete:
                on_complete.invoke(*n.entry);
                break;
            case NoticeKind::End:
                on_end.invoke(*n.entry);
                break;
            case NoticeKind::Event:
                on_event.invoke(*n.entry, *n.event);
                break;
        }
    }
    notices_.clear();
    delivering_ = false;
}

void AnimationState::apply(Skeleton& skeleton) {
    for (Track& t : tracks_) {
        // A waiting entry does not touch the pose yet.
        if (!t.current || t.current->wait_ > 0)
            continue;
        TrackEntry& e = *t.current;
        const Animation& a = e.animation();
        if (t.replaced) {
            // What only the animation before drove returns to the setup pose.
            for (const Timeline& old : t.replaced->timelines()) {
                if (!a.drives(old.property()))
                    set_to_setup(skeleton, old);
            }
            t.replaced = nullptr;
        }
        const float time = static_cast<float>(e.animation_time());
        float v[4];
        for (std::size_t i = 0; i < a.timelines().size(); ++i) {
            const Timeline& tl = a.timelines()[i];
            if (tl.kind == TimelineKind::Attachment) {
                const int k = tl.key_at(time);
                // An attachment is set only when the key changes, so one that other code puts on
                // the slot stays until the timeline reaches a different key. This memory belongs
                // to the entry, so a state should pose just one skeleton.
                if (k < 0 || k == e.attachment_keys_[i])
                    continue;
                e.attachment_keys_[i] = k;
                const auto& name = tl.names[static_cast<std::size_t>(k)];
                skeleton.set_slot_attachment(tl.target, name ? &*name : nullptr);
                continue;
            }
            tl.sample(time, v);
            set_value(skeleton, tl.kind, tl.target, v);
        }
    }
}

}  // namespace pelumo
