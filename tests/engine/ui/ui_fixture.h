// A scene on the simulated clock with input and a full-window canvas (1920 x 1080 window: one
// design unit per pixel, design origin at the window centre, y up).
#pragma once

#include <gtest/gtest.h>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"

namespace pelumo::testing {

struct UiFixture : ::testing::Test {
    FrameLoop loop{0.02};
    Scene scene{&loop};
    Input input;
    EventSystem events{scene, input, &loop};
    SceneObject* canvas = nullptr;

    static void SetUpTestSuite() { register_controls(); }
    void SetUp() override {
        canvas = scene.create_object("Canvas");
        canvas->add_component<Canvas>();
    }

    // A box with an image, centred at `centre` (design units from the canvas centre).
    SceneObject* box(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size) {
        SceneObject* o = scene.create_object(name, parent ? parent : canvas);
        o->rect().set_anchored_position(centre);
        o->rect().set_size_delta(size);
        o->add_component<Image>();
        return o;
    }
    Button* button(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size,
                   int* clicks) {
        SceneObject* o = box(name, parent, centre, size);
        auto* b = o->add_component<Button>();
        if (clicks)
            b->on_click.add_listener([clicks] { ++*clicks; });
        return b;
    }
    static Vec2 window(Vec2 design) { return {960 + design.x, 540 - design.y}; }

    void tap(Vec2 window_point) {
        input.pointer_down(window_point);
        loop.run_frame();
        input.pointer_up(window_point);
        loop.run_frame();
    }
};

}  // namespace pelumo::testing
