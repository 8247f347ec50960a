/*
 * Keeps what an image shows and how, and works out the rectangle the sprite covers. Setters store
 * a value and call changed() so that the object is marked for redrawing, while read() writes the
 * fields directly and so repeats the clamp itself. The covered rectangle is computed on each call
 * from the current size and sprite, with nothing cached.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

namespace {
// Indexed by the value of Type, as kFillMethods is by FillMethod, so names must stay in the order
// of the enumerators.
constexpr std::string_view kTypes[] = {"Simple", "Sliced", "Filled"};
constexpr std::string_view kFillMethods[] = {"Horizontal", "Vertical", "Radial90", "Radial180",
                                             "Radial360"};
}  // namespace

void Image::set_sprite(std::shared_ptr<Sprite> sprite, std::string asset_name) {
    sprite_ = std::move(sprite);
    sprite_name_ = std::move(asset_name);
    changed();
}

bool Image::set_sprite_from_atlas(const SpriteAtlas& atlas, const std::string& name) {
    auto sprite = atlas.get_sprite(name);
    if (!sprite) {
        Log::warn("Image: atlas \"" + atlas.name() + "\" has no sprite \"" + name + "\"");
        return false;
    }
    // The stored name joins both parts, such as "icons:star", and is what write() passes on with
    // the sprite.
    set_sprite(std::move(sprite), atlas.name() + ":" + name);
    return true;
}

void Image::set_type(Type t) {
    if (type_ == t)
        return;
    type_ = t;
    changed();
}
void Image::set_fill_method(FillMethod m) {
    if (fill_method_ == m)
        return;
    fill_method_ = m;
    changed();
}
void Image::set_fill_origin(int origin) {
    if (fill_origin_ == origin)
        return;
    fill_origin_ = origin;
    changed();
}
void Image::set_fill_amount(float amount) {
    // Clamping comes before the comparison, so setting 1.5 on a full image counts as no change.
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (fill_amount_ == amount)
        return;
    fill_amount_ = amount;
    changed();
}
void Image::set_fill_clockwise(bool cw) {
    if (fill_clockwise_ == cw)
        return;
    fill_clockwise_ = cw;
    changed();
}
void Image::set_preserve_aspect(bool on) {
    if (preserve_aspect_ == on)
        return;
    preserve_aspect_ = on;
    changed();
}

void Image::set_native_size() {
    if (!sprite_)
        return;
    rect().set_size(sprite_->size());
}

Rect Image::drawn_rect() const {
    const Rect r = rect().rect();
    // Empty sizes leave early because both aspects below divide by a height and the results by an
    // aspect.
    if (!preserve_aspect_ || !sprite_ || sprite_->rect.width <= 0 || sprite_->rect.height <= 0 ||
        r.width <= 0 || r.height <= 0) {
        return r;
    }
    const float sprite_aspect = sprite_->rect.width / sprite_->rect.height;
    const float rect_aspect = r.width / r.height;
    Rect out = r;
    // A sprite wider in shape than the rectangle keeps the full width and loses height. For a 200
    // x 100 sprite in a 100 x 100 rectangle the aspects are 2 and 1, so the height becomes 50 and
    // y moves up by 25.
    if (sprite_aspect > rect_aspect) {
        out.height = r.width / sprite_aspect;
        out.y = r.y + (r.height - out.height) * 0.5f;
    } else {
        out.width = r.height * sprite_aspect;
        out.x = r.x + (r.width - out.width) * 0.5f;
    }
    return out;
}

void Image::write(TemplateWriter& out) const {
    Graphic::write(out);
    out.set_sprite("sprite", sprite_, sprite_name_);
    out.set_enum("imageType", static_cast<int>(type_), kTypes);
    out.set_enum("fillMethod", static_cast<int>(fill_method_), kFillMethods);
    out.set("fillOrigin", fill_origin_);
    out.set("fillAmount", fill_amount_);
    out.set("fillClockwise", fill_clockwise_);
    out.set("preserveAspect", preserve_aspect_);
}

void Image::read(TemplateReader& in) {
    Graphic::read(in);
    in.get_sprite("sprite", sprite_, sprite_name_);
    // The enums pass through ints that start at the current values, so a value get_enum leaves
    // alone stays as it was.
    int t = static_cast<int>(type_), m = static_cast<int>(fill_method_);
    in.get_enum("imageType", t, kTypes);
    in.get_enum("fillMethod", m, kFillMethods);
    type_ = static_cast<Type>(t);
    fill_method_ = static_cast<FillMethod>(m);
    in.get("fillOrigin", fill_origin_);
    in.get("fillAmount", fill_amount_);
    fill_amount_ = std::clamp(fill_amount_, 0.0f, 1.0f);
    in.get("fillClockwise", fill_clockwise_);
    in.get("preserveAspect", preserve_aspect_);
}

}  // namespace pelumo
