// A frame animation on the image of its object: shows a list of pictures one after another at a
// rate, forwards or backwards, once, looping or ping-pong, after a start delay, with actions at
// given frames and a call when a single forward play ends. Its settings come from the template;
// with autoPlay it starts whenever its object becomes active.
//
// Each Play() starts one more play runner (the object's per-frame work, stepped at the end of
// every frame); runners share the frame position and the time gathered since the last advance,
// so two runners advance twice as often. Deactivating the object stops every runner.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/texture.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {

class Image;

class SeqAnimation : public Component {
public:
    static constexpr std::string_view kTypeName = "SeqAnimation";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kLateFrame; }

    Image* ImageSource() const { return imageSource_.get(); }

    const std::vector<std::shared_ptr<Sprite>>& SpriteFrames() const { return spriteFrames; }
    void SetSpriteFrames(std::vector<std::shared_ptr<Sprite>> frames,
                         std::vector<std::string> names = {});
    int FrameCount() const { return static_cast<int>(spriteFrames.size()); }
    float FPS() const { return fPS; }
    void SetFPS(float fps) { fPS = fps; }
    bool Foward() const { return foward; }
    void SetFoward(bool on) { foward = on; }
    float DelayTime() const { return delayTime; }
    void SetDelayTime(float seconds) { delayTime = seconds; }
    bool IsPlaying() const { return isPlaying; }
    void SetIsPlaying(bool on) { isPlaying = on; }
    bool IsStart() const { return isStart_; }
    int CurrentFrame() const { return mCurFrame; }
    // Play runners going on now.
    std::size_t runner_count() const { return runners_.size(); }

    void Play();
    void PlayReverse();
    void Pause() { isPlaying = false; }
    void Continue() { isPlaying = true; }
    void Stop();
    void Rewind();
    void SetSprite(int idx);
    void AddActionAtFrame(int frame, std::function<void()> action);

    std::function<void()> OnPlayEndCall;

    bool autoPlay = false;
    bool pingPong = false;
    bool loop = false;
    bool isAutoDisable = false;
    bool isSetNativeSize = true;

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void late_update() override;

private:
    struct Runner {
        double started = 0.0;  // frame time when Play() started it
        bool waiting = true;   // still in the start delay
    };
    // One end-of-frame step of one runner; false when the runner ends.
    bool step_runner(Runner& runner, double now, float dt);
    // Stops playing at either end (deactivating the object when asked).
    void stop_at_end();

    Ref<Image> imageSource_;
    std::vector<std::shared_ptr<Sprite>> spriteFrames;
    std::vector<std::string> frameNames_;
    float fPS = 5.0f;
    bool foward = true;
    float delayTime = 0.0f;
    bool isPlaying = false;
    bool isStart_ = false;
    int mCurFrame = 0;
    float mDelta = 0.0f;
    std::map<int, std::function<void()>> diu;
    std::vector<Runner> runners_;
    std::uint64_t generation_ = 0;  // bumped when every runner is dropped at once
};

}  // namespace pelumo
