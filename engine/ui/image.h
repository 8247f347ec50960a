// Image: draws a sprite (or a plain colour without one) in its rectangle. A sprite comes as it
// is, by asset name through the template's sprite resolver, or from an atlas by sprite name.
// Filled images show a part of the sprite: horizontally, vertically or radially from an origin.
#pragma once

#include <memory>
#include <string>

#include "engine/gfx/texture.h"
#include "engine/ui/graphic.h"

namespace pelumo {

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial90 corners
    // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; Radial180 edges 0 bottom, 1 left,
    // 2 top, 3 right; Radial360 0 bottom, 1 right, 2 top, 3 left.

    static constexpr std::string_view kTypeName = "Image";
    std::string_view type_name() const override { return kTypeName; }

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    // The asset name the sprite came by ("" when set directly without one).
    const std::string& sprite_name() const { return sprite_name_; }
    void set_sprite(std::shared_ptr<Sprite> sprite, std::string asset_name = {});
    // The sprite named `name` from `atlas`; false (image unchanged, warning logged) when the
    // atlas has no such sprite.
    bool set_sprite_from_atlas(const SpriteAtlas& atlas, const std::string& name);

    Type type() const { return type_; }
    void set_type(Type t);
    FillMethod fill_method() const { return fill_method_; }
    void set_fill_method(FillMethod m);
    int fill_origin() const { return fill_origin_; }
    void set_fill_origin(int origin);
    float fill_amount() const { return fill_amount_; }
    void set_fill_amount(float amount);  // clamped to 0..1
    bool fill_clockwise() const { return fill_clockwise_; }
    void set_fill_clockwise(bool cw);
    bool preserve_aspect() const { return preserve_aspect_; }
    void set_preserve_aspect(bool on);

    // Sizes the rectangle to the sprite's pixel size (nothing without a sprite).
    void set_native_size();
    // The part of the rectangle the sprite covers: all of it, or the largest centred rectangle
    // with the sprite's aspect when preserve_aspect is on (local space).
    Rect drawn_rect() const;

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

private:
    std::shared_ptr<Sprite> sprite_;
    std::string sprite_name_;
    Type type_ = Type::Simple;
    FillMethod fill_method_ = FillMethod::Radial360;
    int fill_origin_ = 0;
    float fill_amount_ = 1.0f;
    bool fill_clockwise_ = true;
    bool preserve_aspect_ = false;
};

}  // namespace pelumo
