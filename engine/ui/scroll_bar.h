// Scroll bar: a value from 0 to 1 and a handle whose size (0..1 of the bar) shows how much of
// the content is in view. Dragging the handle moves the value; a press beside it jumps there.
#pragma once

#include "engine/scene/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slide_direction.h"

namespace pelumo {

class ScrollBar : public Selectable,
                  public InitializeDragHandler,
                  public BeginDragHandler,
                  public DragHandler {
public:
    static constexpr std::string_view kTypeName = "ScrollBar";
    std::string_view type_name() const override { return kTypeName; }

    float value() const { return value_; }
    void set_value(float v);
    void set_value_without_notify(float v);
    // The handle's share of the bar, 0..1.
    float size() const { return size_; }
    void set_size(float s);
    // 0: continuous; otherwise the value snaps to that many steps.
    int number_of_steps() const { return steps_; }
    void set_number_of_steps(int n);
    SlideDirection direction() const { return direction_; }
    void set_direction(SlideDirection d);
    SceneObject* handle() const { return handle_.get(); }
    void set_handle(SceneObject* o);

    Event<float> on_value_changed;

    void on_pointer_down(PointerEventData& e) override;
    void on_initialize_drag(PointerEventData& e) override;
    void on_begin_drag(PointerEventData& e) override;
    void on_drag(PointerEventData& e) override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;

private:
    float snap(float v) const;
    void show();
    std::optional<float> pointer_t(Vec2 p) const;

    float value_ = 0.0f;
    float size_ = 0.2f;
    int steps_ = 0;
    SlideDirection direction_ = SlideDirection::LeftToRight;
    Ref<SceneObject> handle_;
    float grab_offset_ = 0.0f;
};

}  // namespace pelumo
