// Canvas: the root of a drawn interface. A canvas not below another canvas covers the window in
// the 1920 x 1080 design space (scaled so the whole design fits; see Screen) and is drawn in
// sort order, lower first (ties in tree order). A canvas below another canvas is drawn in place.
// Camera: what a canvas is seen through (clear colour, order) for the renderer and captures.
#pragma once

#include "engine/core/geometry.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace pelumo {

class Camera : public Component {
public:
    static constexpr std::string_view kTypeName = "Camera";
    std::string_view type_name() const override { return kTypeName; }
    Color clear_color = Color::black();
    int depth = 0;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;
};

class Canvas : public Component {
public:
    static constexpr std::string_view kTypeName = "Canvas";
    std::string_view type_name() const override { return kTypeName; }

    int sort_order() const { return sort_order_; }
    void set_sort_order(int order);
    // True when this canvas is below no other canvas (it covers the window).
    bool top_level() const;
    Camera* camera() const;
    void set_camera(Camera* camera) { camera_ = Ref<Camera>(camera); }

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    int sort_order_ = 0;
    Ref<Camera> camera_;
};

}  // namespace pelumo
