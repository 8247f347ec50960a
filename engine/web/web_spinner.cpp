/*
 * Draws a wheel of fading dots and turns it in fixed steps. awake() builds the wheel image and a
 * hidden line of text as child objects; on_enable() restarts the clock and update() advances it,
 * both ending in turn(), which applies the step that wheel_rotation() derives from the elapsed
 * time.
 */
#include "engine/web/web_spinner.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/gfx/texture.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace pelumo {

std::shared_ptr<Texture> WebSpinner::make_wheel(int size) {
    // Below a few pixels the ring radius would go negative; at 8 it is still 4 - 0.72 - 1 = 2.28.
    size = std::max(8, size);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    const double centre = size / 2.0;
    const double dot = size * 0.09;                // dot radius
    // The extra pixel keeps the soft edges inside the picture: at 96, 38.36 + 8.64 ends at 47 of
    // 48.
    const double ring = size / 2.0 - dot - 1.0;    // radius of the dots' centres
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double alpha = 0;
            for (int i = 0; i < kDots; ++i) {
                // Dot 0 at the top; the others follow counter-clockwise on screen (y runs down).
                const double a = 2 * std::numbers::pi * i / kDots;
                const double cx = centre - ring * std::sin(a), cy = centre - ring * std::cos(a);
                const double d = std::hypot(px - cx, py - cy);
                // Full inside the dot, falling to nothing over one pixel at its edge; a pixel
                // centre exactly on the radius gets 0.5.
                const double cover = std::clamp(dot + 0.5 - d, 0.0, 1.0);
                // Runs evenly from 1.0 for dot 0 to 0.2 for dot 11.
                const double shade = 1.0 - 0.8 * i / (kDots - 1);
                alpha = std::max(alpha, cover * shade);
            }
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            // The grey is the same everywhere; only alpha draws the dots and their fading.
            p[0] = p[1] = p[2] = 90;
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return Texture::create(size, size, std::move(rgba), "web spinner");
}

void WebSpinner::awake() {
    SceneObject& self = object();
    SceneObject* wheel = self.create_child("Wheel");
    wheel->rect().set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    wheel->rect().set_size_delta({kWheelPixels, kWheelPixels});
    wheel->rect().set_anchored_position({0, 40});
    wheel->add_component<Image>()->set_sprite(Sprite::whole(make_wheel(kWheelPixels), "web spinner"));
    wheel_ = wheel->ref();

    SceneObject* line = self.create_child("Text");
    line->rect().set_anchors({0, 0.5f}, {1, 0.5f});
    line->rect().set_size_delta({0, 64});
    line->rect().set_anchored_position({0, -40});
    auto* label = line->add_component<Text>();
    label->set_font_size(40);
    label->set_alignment(Text::Alignment::Center);
    label->set_vertical_alignment(Text::VerticalAlignment::Middle);
    label->set_color(Color{0.4f, 0.4f, 0.4f, 1});
    line->set_active(false);
    text_ = label->ref<Text>();
}

void WebSpinner::set_text(const std::string& text) {
    // A text set before awake() has made the label is dropped.
    if (Text* t = text_.get()) {
        t->set_text(text);
        t->object().set_active(!text.empty());
    }
}

float WebSpinner::wheel_rotation() const {
    // Whole steps only: 0.25 s gives step 3, so -90 degrees, and after one second the count wraps
    // to 0.
    const auto step = static_cast<long long>(std::floor(elapsed_ * kDots)) % kDots;
    return -360.0f / kDots * static_cast<float>(step);
}

void WebSpinner::on_enable() {
    elapsed_ = 0;  // every showing starts from the top
    turn();
}

void WebSpinner::update() {
    elapsed_ += Time::delta();
    turn();
}

void WebSpinner::turn() {
    SceneObject* wheel = wheel_.get();
    if (wheel && wheel->rect().rotation() != wheel_rotation())
        wheel->rect().set_rotation(wheel_rotation());
}

}  // namespace pelumo
