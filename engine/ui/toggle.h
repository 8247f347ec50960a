// Toggle: a click flips it on or off; the checkmark object is shown while it is on.
#pragma once

#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace pelumo {

class Toggle : public Selectable, public PointerClickHandler {
public:
    static constexpr std::string_view kTypeName = "Toggle";
    std::string_view type_name() const override { return kTypeName; }

    bool is_on() const { return on_; }
    // Sets the state; the listeners hear of a change.
    void set_is_on(bool on);
    void set_is_on_without_notify(bool on);
    SceneObject* checkmark() const { return checkmark_.get(); }
    void set_checkmark(SceneObject* object);

    Event<bool> on_value_changed;

    void on_pointer_click(PointerEventData& e) override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;

private:
    void show();
    bool on_ = true;
    Ref<SceneObject> checkmark_;
};

}  // namespace pelumo
