// The base of the drawn controls (image, text): a colour with alpha, and whether the pointer can
// hit it (raycast target). Any change of what is drawn marks the object's visual state changed,
// which renderers watch through SceneObject::visual_version().
#pragma once

#include "engine/core/geometry.h"
#include "engine/scene/component.h"

namespace pelumo {

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void set_color(Color c);
    float alpha() const { return color_.a; }
    void set_alpha(float a) { set_color(color_.with_alpha(a)); }

    bool raycast_enabled() const { return raycast_; }
    void set_raycast_enabled(bool on) { raycast_ = on; }
    bool raycast_target() const override { return raycast_; }

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void changed();

private:
    Color color_ = Color::white();
    bool raycast_ = true;
};

}  // namespace pelumo
