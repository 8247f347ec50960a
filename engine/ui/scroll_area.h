// Scroll area: moves its content rectangle inside a viewport by dragging, vertically and/or
// horizontally, with inertia after a release and an elastic (or clamped) edge. The normalised
// position runs from 0 to 1 on each axis (vertical: 1 is the top, 0 the bottom), and scroll
// bars, when given, follow it and drive it.
#pragma once

#include "engine/input/pointer_events.h"
#include "engine/scene/event.h"
#include "engine/scene/scene_object.h"

namespace pelumo {

class ScrollBar;

class ScrollArea : public Component,
                   public InitializeDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
public:
    enum class Movement { Unrestricted, Elastic, Clamped };

    static constexpr std::string_view kTypeName = "ScrollArea";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kLateFrame; }

    SceneObject* content() const { return content_.get(); }
    void set_content(SceneObject* o) { content_ = o ? o->ref() : nullptr; }
    // The visible window (this object when not set).
    SceneObject* viewport() const;
    void set_viewport(SceneObject* o) { viewport_ = o ? o->ref() : nullptr; }

    bool horizontal = false;
    bool vertical = true;
    Movement movement = Movement::Elastic;
    float elasticity = 0.1f;  // seconds to spring back
    bool inertia = true;
    float deceleration_rate = 0.135f;  // velocity kept after one second

    Vec2 velocity() const { return velocity_; }
    void set_velocity(Vec2 v) { velocity_ = v; }
    void stop_movement() { velocity_ = {0, 0}; }
    bool dragging() const { return dragging_; }

    Vec2 normalized_position() const;
    void set_normalized_position(Vec2 p);
    float vertical_normalized_position() const { return normalized_position().y; }
    void set_vertical_normalized_position(float v);
    float horizontal_normalized_position() const { return normalized_position().x; }
    void set_horizontal_normalized_position(float v);

    void set_horizontal_bar(ScrollBar* bar);
    void set_vertical_bar(ScrollBar* bar);

    Event<Vec2> on_value_changed;

    void on_initialize_drag(PointerEventData& e) override;
    void on_begin_drag(PointerEventData& e) override;
    void on_drag(PointerEventData& e) override;
    void on_end_drag(PointerEventData& e) override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;
    void late_update() override;
    void on_disable() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
    };
    Bounds view_bounds() const;
    Bounds content_bounds() const;  // in viewport space, grown to at least the view's size
    Vec2 offset_for(Vec2 delta) const;
    void set_content_position(Vec2 p);
    std::optional<Vec2> viewport_point(Vec2 window_point) const;
    void update_bars();
    void bind_bar(Ref<ScrollBar>& slot, ScrollBar* bar, int axis);

    Ref<SceneObject> content_;
    Ref<SceneObject> viewport_;
    Ref<ScrollBar> horizontal_bar_;
    Ref<ScrollBar> vertical_bar_;
    std::uint64_t horizontal_listener_ = 0;
    std::uint64_t vertical_listener_ = 0;
    Vec2 velocity_;
    bool dragging_ = false;
    Vec2 pointer_start_;
    Vec2 content_start_;
    Vec2 previous_position_;
    Vec2 last_normalized_{-1, -1};
    bool updating_bars_ = false;
};

}  // namespace pelumo
