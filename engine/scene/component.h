// The base of every component: a piece of behaviour or state attached to a scene object.
//
// Lifecycle, called by the scene on the main thread:
//   awake       once, when the component enters a scene (created on a live object, or when the
//               object it sits on is added or copied into the scene), even if inactive
//   on_enable   each time it becomes enabled and its object active in the hierarchy
//   start       once, before its first per-frame call (at the next Fixed or Update phase)
//   update / late_update / fixed_update   per frame, only while enabled and active; only for
//               components whose frame_work() asks for them (flat lists, no tree walk)
//   on_disable  each time it stops being enabled-and-active (also before destruction)
//   on_destroy  exactly once, when it or its object is destroyed
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/ref.h"

namespace pelumo {

class SceneObject;
class RectTransform;
class TemplateReader;
class TemplateWriter;

// Which per-frame calls a component wants (bits of Component::frame_work()).
enum FrameWork : unsigned {
    kNoFrameWork = 0,
    kPerFrame = 1u << 0,
    kLateFrame = 1u << 1,
    kFixedFrame = 1u << 2,
};

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The registered type name (used by templates and the scene dump), e.g. "Image".
    virtual std::string_view type_name() const = 0;
    // Which per-frame calls this component wants; read once when it enters the scene.
    virtual unsigned frame_work() const { return kNoFrameWork; }

    SceneObject& object() const { return *object_; }
    // False until the component is attached to an object.
    bool attached() const { return object_ != nullptr; }
    RectTransform& rect() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool active_and_enabled() const { return live_enabled_; }
    bool awoken() const { return awoken_; }
    bool destroyed() const { return destroyed_; }

    // Removes the component at the end of the frame (on_destroy runs then, once).
    void destroy();

    // Says that what this component draws changed, so the next frame is drawn (see
    // SceneObject::mark_changed()). Call it from anything that changes the picture without a
    // setter of the engine's controls: an animation step, a new video frame, a blinking caret.
    void mark_changed();

    std::shared_ptr<const LifeToken> life_token() const { return token_; }
    template <class T = Component>
    Ref<T> ref() {
        return Ref<T>(static_cast<T*>(this));
    }

    // Template properties. `write` stores this component's properties (not its type, which the
    // writer adds); `read` sets them, reporting a wrong type through the reader. Both default to
    // nothing for components without properties.
    virtual void write(TemplateWriter& out) const;
    virtual void read(TemplateReader& in);

    // --- hooks for controls: hit testing and layout
    // A target the pointer can hit (graphics with raycasting on). Default: no.
    virtual bool raycast_target() const { return false; }
    // Called after the object's rectangle or a child's rectangle changed size (layout pieces).
    virtual void on_rect_changed() {}
    // Called when children were added, removed, reordered, or activated or deactivated.
    virtual void on_children_changed() {}
    // Layout pieces arrange their rectangles here (asked for with Scene::request_layout).
    virtual void rebuild_layout() {}

protected:
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void fixed_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

private:
    friend class SceneObject;
    friend class Scene;
    // Brings the enabled-and-active state up to date, calling on_enable / on_disable.
    void refresh_live();

    SceneObject* object_ = nullptr;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    bool enabled_ = true;
    bool live_enabled_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool start_pending_ = false;
    bool destroyed_ = false;
    bool destroy_marked_ = false;
    unsigned work_ = 0;
    // Positions in the scene's flat lists (-1 when not listed).
    std::int32_t slot_update_ = -1;
    std::int32_t slot_late_ = -1;
    std::int32_t slot_fixed_ = -1;
};

}  // namespace pelumo
