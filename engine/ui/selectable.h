// The base of the controls a person presses (button, toggle, slider, scroll bar, text input):
// whether it is interactable, its state (normal, pressed, disabled) and the sprite shown in
// each state on its target image. A control that is not interactable, or not active and
// enabled, reacts to nothing but still covers what is below it.
#pragma once

#include <memory>
#include <string>

#include "engine/gfx/texture.h"
#include "engine/input/pointer_events.h"
#include "engine/scene/component.h"

namespace pelumo {

class Image;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    enum class State { Normal, Pressed, Disabled };

    bool interactable() const { return interactable_; }
    void set_interactable(bool on);
    // Interactable, and active and enabled.
    bool can_interact() const { return interactable_ && active_and_enabled(); }
    State state() const;

    // The image whose sprite follows the state (this object's image when not set).
    Image* target_image() const;
    void set_target_image(Image* image);
    // Sprites per state; an empty one keeps the normal sprite.
    struct StateSprite {
        std::shared_ptr<Sprite> sprite;
        std::string name;
    };
    void set_state_sprite(State state, std::shared_ptr<Sprite> sprite, std::string name = {});
    const StateSprite& state_sprite(State state) const;

    void on_pointer_down(PointerEventData& e) override;
    void on_pointer_up(PointerEventData& e) override;

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;
    void on_enable() override { apply_state(); }
    void on_disable() override;
    void apply_state();
    bool pressed_ = false;

private:
    bool interactable_ = true;
    Ref<Image> target_;
    StateSprite sprites_[3];
};

}  // namespace pelumo
