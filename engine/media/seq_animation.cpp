/*
 * Steps a shared frame index at the end of the frame and puts the matching sprite on the image.
 * Play adds a runner, late_update steps the runners, and step_runner waits out the delay, gathers
 * time in mDelta and then either shows a frame or handles an end. The index runs one past either
 * end (-1 or the frame count), and that end is dealt with on the following advance, so the last
 * picture keeps its full interval. Callbacks may change the runner list, which generation_
 * reveals.
 */
#include "engine/media/seq_animation.h"

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/ui/image.h"

namespace pelumo {

void SeqAnimation::awake() {
    imageSource_ = Ref<Image>(object().get_component<Image>());
}

void SeqAnimation::SetSpriteFrames(std::vector<std::shared_ptr<Sprite>> frames,
                                   std::vector<std::string> names) {
    spriteFrames = std::move(frames);
    frameNames_ = std::move(names);
    // Keeps the names parallel to the frames: missing ones become empty, surplus ones are dropped.
    frameNames_.resize(spriteFrames.size());
}

void SeqAnimation::on_enable() {
    mCurFrame = foward ? 0 : FrameCount() - 1;
    if (autoPlay)
        Play();
}

void SeqAnimation::on_disable() {
    isStart_ = false;
    runners_.clear();
    // Tells a late_update still on the stack that its runners are gone.
    ++generation_;
}

void SeqAnimation::Play() {
    isPlaying = true;
    foward = true;
    if (!attached() || !active_and_enabled())
        return;
    runners_.push_back(Runner{Time::time(), true});
    isStart_ = true;
}

// Adds no runner: it only turns the direction and sets the flag, so frames move only if a runner
// exists.
void SeqAnimation::PlayReverse() {
    isPlaying = true;
    foward = false;
}

// Runners stay in the list and idle while isPlaying is false, so Continue can resume them.
void SeqAnimation::Stop() {
    isPlaying = false;
    mCurFrame = 0;
    SetSprite(0);
}

void SeqAnimation::Rewind() {
    mCurFrame = 0;
    SetSprite(0);
    Play();
}

void SeqAnimation::SetSprite(int idx) {
    Image* image = imageSource_.get();
    if (!image)
        return;
    if (idx >= 0 && idx < FrameCount()) {
        const std::string& name = static_cast<std::size_t>(idx) < frameNames_.size()
                                      ? frameNames_[static_cast<std::size_t>(idx)]
                                      : std::string();
        image->set_sprite(spriteFrames[static_cast<std::size_t>(idx)], name);
    }
    if (isSetNativeSize)
        image->set_native_size();
}

void SeqAnimation::AddActionAtFrame(int frame, std::function<void()> action) {
    diu[frame] = std::move(action);
}

void SeqAnimation::late_update() {
    const double now = Time::time();
    const float dt = static_cast<float>(Time::delta());
    const std::uint64_t generation = generation_;
    // Runners started during this step (an action calling Play) first step in the next frame.
    const std::size_t count = runners_.size();
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < runners_.size(); ++n) {
        // Stepped as a copy, because an action that calls Play can reallocate runners_ during the
        // step.
        Runner runner = runners_[i];
        const bool goes_on = step_runner(runner, now, dt);
        if (generation != generation_)
            return;  // the object was deactivated (or the runners dropped) by this step
        if (goes_on) {
            runners_[i] = runner;
            ++i;
        } else {
            // i stays put: the erase moves the next runner into this slot.
            runners_.erase(runners_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

bool SeqAnimation::step_runner(Runner& runner, double now, float dt) {
    if (runner.waiting) {
        // The small tolerance keeps rounding from stretching the delay by a frame.
        if (now - runner.started + 1e-9 < delayTime)
            return true;
        runner.waiting = false;
    }
    if (!isPlaying)
        return true;
    mDelta += dt;
    if (!(fPS > 0.0f) || !(mDelta > 1.0f / fPS))
        return true;
    // The excess is dropped, not carried over: at 5 frames per second and steps of 0.06 s, an
    // advance comes every 0.24 s.
    mDelta = 0.0f;
    const int count = FrameCount();
    if (mCurFrame < 0) {
        if (!loop) {
            stop_at_end();
            return false;
        }
        // Turning round takes an advance of its own and shows nothing; three frames give 0, 1, 2,
        // turn, 2, 1, 0, turn, 0.
        if (pingPong) {
            foward = true;
            mCurFrame = 0;
        } else {
            mCurFrame = count - 1;
        }
        return true;
    }
    if (mCurFrame < count) {
        const int shown = mCurFrame;
        SetSprite(shown);
        // Moved before the action runs, so a Stop or Rewind inside the action has the last word on
        // the position.
        mCurFrame += foward ? 1 : -1;
        if (auto it = diu.find(shown); it != diu.end() && it->second) {
            const std::uint64_t generation = generation_;
            auto action = it->second;  // the action may replace itself
            action();
            if (generation != generation_)
                return false;
        }
        return true;
    }
    if (!loop) {
        // With isAutoDisable the object is already inactive when OnPlayEndCall runs.
        stop_at_end();
        if (OnPlayEndCall) {
            // Taken out before the call, so it fires once and may install a successor.
            auto done = std::move(OnPlayEndCall);
            OnPlayEndCall = nullptr;
            done();
        }
        return false;
    }
    if (pingPong) {
        foward = false;
        mCurFrame = count - 1;
    } else {
        mCurFrame = 0;
    }
    return true;
}

void SeqAnimation::stop_at_end() {
    isPlaying = false;
    if (isAutoDisable)
        object().set_active(false);
}

void SeqAnimation::write(TemplateWriter& out) const {
    out.set_sprites("spriteFrames", spriteFrames, frameNames_);
    out.set("fPS", fPS);
    out.set("foward", foward);
    out.set("autoPlay", autoPlay);
    out.set("pingPong", pingPong);
    out.set("loop", loop);
    out.set("isAutoDisable", isAutoDisable);
    out.set("isSetNativeSize", isSetNativeSize);
    out.set("delayTime", delayTime);
}

void SeqAnimation::read(TemplateReader& in) {
    if (in.has("spriteFrames")) {
        std::vector<std::shared_ptr<Sprite>> frames;
        std::vector<std::string> names;
        in.get_sprites("spriteFrames", frames, names);
        SetSpriteFrames(std::move(frames), std::move(names));
    }
    in.get("fPS", fPS);
    in.get("foward", foward);
    in.get("autoPlay", autoPlay);
    in.get("pingPong", pingPong);
    in.get("loop", loop);
    in.get("isAutoDisable", isAutoDisable);
    in.get("isSetNativeSize", isSetNativeSize);
    in.get("delayTime", delayTime);
}

}  // namespace pelumo
