// The owner of running tweens: one per frame loop, hooked into its Update phase, where it moves
// every tween by the frame's delta in the order they were made. Tweens of scene objects and
// graphics hold weak references: a tween whose target is destroyed stops quietly (no completion),
// as does a sequence once every target in it is gone. Destroying the manager kills everything it
// runs, without completions; it must go before its frame loop does. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/geometry.h"
#include "engine/tween/tween.h"

namespace pelumo {

class Graphic;
class SceneObject;

namespace detail {
class ValueTween;
}

class TweenManager {
public:
    explicit TweenManager(FrameLoop& loop);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The most recently made manager that still exists, or null.
    static TweenManager* current();

    // An empty sequence; fill it in the frame it was made.
    Sequence sequence();
    // Calls `fn` after `seconds` (a tween of no length with a delay).
    Tween delayed_call(double seconds, std::function<void()> fn);

    // A value through a getter and a setter; the getter is read when the tween starts.
    Tween to(std::function<float()> get, std::function<void(float)> set, float end,
             double duration);
    Tween to(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end, double duration);
    Tween to(std::function<Color()> get, std::function<void(Color)> set, Color end,
             double duration);

    // Layout rectangle: the anchored position, the local position (the pivot in the parent's
    // space), the world position (window pixels), scale and rotation.
    Tween anchor_x(SceneObject& object, float end, double duration);
    Tween anchor_y(SceneObject& object, float end, double duration);
    Tween anchor_pos(SceneObject& object, Vec2 end, double duration);
    Tween local_x(SceneObject& object, float end, double duration);
    Tween local_y(SceneObject& object, float end, double duration);
    Tween local_pos(SceneObject& object, Vec2 end, double duration);
    Tween move(SceneObject& object, Vec2 world_end, double duration);
    Tween scale(SceneObject& object, Vec2 end, double duration);
    Tween rotation(SceneObject& object, float end_degrees, double duration);
    // Colour (alpha included) and alpha alone of an image or a text.
    Tween color(Graphic& graphic, Color end, double duration);
    Tween alpha(Graphic& graphic, float end, double duration);

    // Moves every tween by `dt` (the Update hook calls it with the frame's delta).
    void update(double dt);
    // Kills every tween; with `complete` each first jumps to its end and completes.
    void kill_all(bool complete = false);
    // Tweens and sequences running or waiting (not counting those inside sequences).
    std::size_t active_count() const;

private:
    Tween adopt(std::shared_ptr<detail::TweenNode> node);
    Tween value(std::shared_ptr<detail::ValueTween> node, double duration);

    FrameLoop& loop_;
    FrameLoop::HookId hook_ = 0;
    std::vector<std::shared_ptr<detail::TweenNode>> running_;
    bool updating_ = false;
    TweenManager* previous_current_ = nullptr;
};

}  // namespace pelumo
