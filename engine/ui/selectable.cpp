/*
 * Turns a control's interactable and pressed flags into the sprite shown on its target image. The
 * setters and pointer handlers change a field and then call apply_state, which works the state out
 * afresh, so there is no stored state to fall out of step. Reading a template just fills the
 * fields; awake then settles the normal sprite and shows the result.
 */
#include "engine/ui/selectable.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/ui/image.h"

namespace pelumo {

void Selectable::set_interactable(bool on) {
    if (interactable_ == on)
        return;
    interactable_ = on;
    // A press ends when the control is switched off; otherwise switching it on again would show it
    // pressed with no pointer down.
    if (!on)
        pressed_ = false;
    apply_state();
}

Selectable::State Selectable::state() const {
    if (!interactable_)
        return State::Disabled;
    return pressed_ ? State::Pressed : State::Normal;
}

Image* Selectable::target_image() const {
    if (Image* t = target_.get())
        return t;
    return attached() ? object().get_component<Image>() : nullptr;
}

void Selectable::set_target_image(Image* image) {
    target_ = Ref<Image>(image);
    apply_state();
}

void Selectable::set_state_sprite(State state, std::shared_ptr<Sprite> sprite, std::string name) {
    sprites_[static_cast<int>(state)] = {std::move(sprite), std::move(name)};
    apply_state();
}

const Selectable::StateSprite& Selectable::state_sprite(State state) const {
    return sprites_[static_cast<int>(state)];
}

void Selectable::awake() {
    // The image's own sprite is the normal one unless a template said otherwise.
    auto& normal = sprites_[static_cast<int>(State::Normal)];
    // This must come before apply_state, which may put another state's sprite on the image and so
    // lose the original.
    if (!normal.sprite && normal.name.empty()) {
        if (Image* img = target_image())
            normal = {img->sprite(), img->sprite_name()};
    }
    apply_state();
}

void Selectable::on_disable() {
    pressed_ = false;
    apply_state();
}

void Selectable::apply_state() {
    // Before awake the normal sprite may not be settled, so earlier changes wait in the fields
    // until awake applies them.
    if (!attached() || !awoken())
        return;
    Image* img = target_image();
    if (!img)
        return;
    const StateSprite* s = &sprites_[static_cast<int>(state())];
    // A name without a loaded sprite still counts as set and does not fall back to the normal one.
    if (!s->sprite && s->name.empty())
        s = &sprites_[static_cast<int>(State::Normal)];
    if (!s->sprite && s->name.empty())
        return;
    if (img->sprite() != s->sprite)
        img->set_sprite(s->sprite, s->name);
}

void Selectable::on_pointer_down(PointerEventData&) {
    if (!can_interact())
        return;
    pressed_ = true;
    apply_state();
}

void Selectable::on_pointer_up(PointerEventData&) {
    if (!pressed_)
        return;
    pressed_ = false;
    apply_state();
}

void Selectable::write(TemplateWriter& out) const {
    out.set("interactable", interactable_);
    if (Image* t = target_.get())
        out.set_object("targetImage", &t->object());
    // The indices follow the order of State: 0 normal, 1 pressed, 2 disabled.
    out.set_sprite("normalSprite", sprites_[0].sprite, sprites_[0].name);
    out.set_sprite("pressedSprite", sprites_[1].sprite, sprites_[1].name);
    out.set_sprite("disabledSprite", sprites_[2].sprite, sprites_[2].name);
}

void Selectable::read(TemplateReader& in) {
    in.get("interactable", interactable_);
    in.get_object("targetImage", [this](SceneObject* o) {
        target_ = Ref<Image>(o ? o->get_component<Image>() : nullptr);
    });
    in.get_sprite("normalSprite", sprites_[0].sprite, sprites_[0].name);
    in.get_sprite("pressedSprite", sprites_[1].sprite, sprites_[1].name);
    in.get_sprite("disabledSprite", sprites_[2].sprite, sprites_[2].name);
}

}  // namespace pelumo
