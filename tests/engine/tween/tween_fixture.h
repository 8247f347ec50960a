// A scene and a tween manager on the simulated clock (0.02 s frames).
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween_manager.h"

namespace pelumo::testing {

struct TweenFixture : ::testing::Test {
    static constexpr double kDt = 0.02;
    FrameLoop loop{kDt};
    Scene scene{&loop};
    TweenManager tweens{loop};

    double now() const { return loop.time().time; }
    // Runs frames until the clock reads `t` (within a fraction of a frame).
    void run_until(double t) {
        while (now() < t - kDt / 2) loop.run_frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    SceneObject* object(Vec2 pos = {0, 0}) {
        SceneObject* o = scene.create_object("Box");
        o->rect().set_anchored_position(pos);
        return o;
    }
    static float ax(const SceneObject* o) { return o->rect().anchored_position().x; }
};

}  // namespace pelumo::testing
