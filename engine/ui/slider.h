// Slider: a value between a minimum and a maximum (whole numbers optional), shown by a fill
// rectangle stretched up to the value and a handle placed at it. Pressing or dragging on the
// slider moves the value to the pointer. Setting the value tells the listeners of a change.
#pragma once

#include "engine/scene/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slide_direction.h"

namespace pelumo {

class Slider : public Selectable, public DragHandler, public InitializeDragHandler {
public:
    static constexpr std::string_view kTypeName = "Slider";
    std::string_view type_name() const override { return kTypeName; }

    float min_value() const { return min_; }
    float max_value() const { return max_; }
    void set_range(float min, float max);
    bool whole_numbers() const { return whole_; }
    void set_whole_numbers(bool on);
    float value() const { return value_; }
    void set_value(float v);
    void set_value_without_notify(float v);
    float normalized_value() const;
    void set_normalized_value(float t);
    SlideDirection direction() const { return direction_; }
    void set_direction(SlideDirection d);

    SceneObject* fill() const { return fill_.get(); }
    SceneObject* handle() const { return handle_.get(); }
    void set_fill(SceneObject* o);
    void set_handle(SceneObject* o);

    Event<float> on_value_changed;

    void on_pointer_down(PointerEventData& e) override;
    void on_initialize_drag(PointerEventData& e) override;
    void on_drag(PointerEventData& e) override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;

private:
    float clamp_value(float v) const;
    void show();
    void follow_pointer(Vec2 window_point);

    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
    bool whole_ = false;
    SlideDirection direction_ = SlideDirection::LeftToRight;
    Ref<SceneObject> fill_;
    Ref<SceneObject> handle_;
};

}  // namespace pelumo
