// Mask: clips everything below its object to its rectangle (also when rotated). The renderer
// does the clipping; hit testing ignores what a mask hides. The mask's own image is drawn only
// with show_graphic on.
#pragma once

#include <array>

#include "engine/core/geometry.h"
#include "engine/scene/component.h"
#include "engine/scene/rect_transform.h"

namespace pelumo {

class Mask : public Component {
public:
    static constexpr std::string_view kTypeName = "Mask";
    std::string_view type_name() const override { return kTypeName; }

    bool show_graphic() const { return show_graphic_; }
    void set_show_graphic(bool on);
    // The clipping corners in window pixels (see RectTransform::world_corners).
    std::array<Vec2, 4> clip_corners() const { return rect().world_corners(); }

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    bool show_graphic_ = true;
};

}  // namespace pelumo
