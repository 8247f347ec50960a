// A headless display over a scene on the simulated clock, with one full-window canvas (window
// 1920 x 1080: one design unit per pixel, design origin at the window centre, y up), and pixel
// probes of what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver_leaks.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"

namespace pelumo::testing {

inline bool near_color(Color a, Color b, float tolerance = 0.08f) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}

inline std::string describe(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

struct RenderFixture : ::testing::Test {
    static constexpr Color kRed{1, 0, 0, 1};
    static constexpr Color kBlack{0, 0, 0, 1};

    FrameLoop loop{0.02};
    Scene scene{&loop};
    Input input;
    std::unique_ptr<Display> display;
    SceneObject* canvas = nullptr;
    std::shared_ptr<Texture> picture;

    static void SetUpTestSuite() { register_controls(); }
    // A display draws its very first frame straight into the window and makes the picture it
    // keeps between frames with the next frame that changes; the tests start after that first
    // frame (an empty canvas), as a running app does.
    void SetUp() override {
        open_display();
        loop.run_frame();
    }
    void open_display() {
        display = Display::open(WindowOptions{.headless = true}, loop, &input);
        ASSERT_NE(display, nullptr);
        pin_graphics_drivers();
        canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
    }

    SceneObject* object(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size) {
        SceneObject* o = scene.create_object(name, parent ? parent : canvas);
        o->rect().set_anchored_position(centre);
        o->rect().set_size_delta(size);
        return o;
    }
    Image* image(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size,
                 Color color) {
        auto* img = object(name, parent, centre, size)->add_component<Image>();
        img->set_color(color);
        return img;
    }
    Mask* mask(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size,
               float rotation = 0) {
        SceneObject* o = object(name, parent, centre, size);
        o->rect().set_rotation(rotation);
        auto* m = o->add_component<Mask>();
        m->set_show_graphic(false);
        return m;
    }
    Text* text(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size,
               const std::string& content, int font_size, Color color) {
        auto* t = object(name, parent, centre, size)->add_component<Text>();
        t->set_font_size(font_size);
        t->set_color(color);
        t->set_text(content);
        return t;
    }

    // Draws the scene and reads the whole window back.
    void draw() {
        display->draw_now();
        picture = display->renderer().read_pixels();
        ASSERT_NE(picture, nullptr);
    }
    static Vec2 window(Vec2 design) { return {960 + design.x, 540 - design.y}; }
    Color at(Vec2 design) const {
        const Vec2 w = window(design);
        return picture->pixel(static_cast<int>(w.x), static_cast<int>(w.y));
    }
    // What the last presented frame shows: the picture kept between frames, or the window
    // where the window itself keeps its frame (headless).
    std::shared_ptr<Texture> kept() {
        Renderer& r = display->renderer();
        if (!display->frame_picture()) {
            EXPECT_TRUE(display->window().keeps_presented_frame());
            return r.read_pixels();
        }
        r.set_target(display->frame_picture());
        auto frame = r.read_pixels();
        r.set_target(nullptr);
        return frame;
    }
    // The same scene drawn whole, as screenshots are.
    std::shared_ptr<Texture> whole() {
        display->draw_now();
        return display->renderer().read_pixels();
    }
    // Pixels whose channels differ by more than `tolerance` (of 255).
    static int differing(const Texture& a, const Texture& b, int tolerance = 0) {
        int n = 0;
        const auto& pa = a.pixels();
        const auto& pb = b.pixels();
        for (std::size_t i = 0; i + 3 < pa.size() && i + 3 < pb.size(); i += 4)
            for (int ch = 0; ch < 3; ++ch)
                if (std::abs(int(pa[i + ch]) - int(pb[i + ch])) > tolerance) {
                    ++n;
                    break;
                }
        return n;
    }
    const Display::FrameStats& stats() const { return display->frame_stats(); }

    // Pixels of a design-space rectangle (x, y lower-left) matching `pred`.
    template <class Pred>
    int count(Rect design, Pred pred) const {
        int n = 0;
        const Vec2 tl = window({design.x, design.y + design.height});
        for (int y = static_cast<int>(tl.y); y < static_cast<int>(tl.y + design.height); ++y)
            for (int x = static_cast<int>(tl.x); x < static_cast<int>(tl.x + design.width); ++x)
                if (pred(picture->pixel(x, y)))
                    ++n;
        return n;
    }
};

}  // namespace pelumo::testing
