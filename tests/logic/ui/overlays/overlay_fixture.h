// A scene on the simulated clock with a full-window canvas, the sample skeletons of the content
// in the skeleton library, the timer service ticked every frame, and the overlay templates of
// the course content instantiated and attached to their panels as the panel manager would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/skeleton/skeleton_library.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "logic/core/time_manager.h"

namespace overlays {

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const std::filesystem::path kSource = PELUMO_SOURCE_DIR;

// The sample skeletons of the content, in the skeleton library under their file names.
inline void LoadSampleSkeletons() {
    std::filesystem::path dir = kSource / "content/builtin/skeletons";
    if (!std::filesystem::exists(dir))
        dir = kSource / "content/skeletons";  // where they were before the built-in pack held them
    for (const char* name : {"curtain_stage", "curtain_clouds", "tip_hand", "tap_burst",
                             "start_crystal", "voice_button"}) {
        auto data =
            pelumo::SkeletonData::parse(ReadFile(dir / (std::string(name) + ".skel.json")), name);
        ASSERT_NE(data, nullptr) << name;
        pelumo::SkeletonLibrary::global().add(data);
    }
}

class OverlayFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pelumo::register_controls();
        pelumo::register_skeleton_components();
    }
    void SetUp() override {
        LoadSampleSkeletons();
        canvas = scene.create_object("Canvas");
        canvas->add_component<pelumo::Canvas>();
        loop.add_hook(pelumo::FramePhase::Update,
                      [] { Hotfix::Manager::TimeManager::instance()->Update(); });
    }
    void TearDown() override { pelumo::SkeletonLibrary::global().clear(); }

    // A copy of the content's template `name` under the canvas.
    pelumo::SceneObject* Instantiate(const std::string& name) {
        auto t = pelumo::Template::parse(
            ReadFile(kSource / "content/course/ui" / (name + ".template.json")), name);
        EXPECT_NE(t, nullptr) << name;
        return t ? t->instantiate(scene, canvas) : nullptr;
    }
    // Attaches the content's template to `panel` and initialises it, stretched over the canvas.
    template <class P>
    void Attach(P& panel, const std::string& name) {
        pelumo::SceneObject* copy = Instantiate(name);
        ASSERT_NE(copy, nullptr);
        panel.SetSceneObject(copy, nullptr);
        panel.Init();
        copy->rect().reset_fill();
    }
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / 0.02 + 0.5); ++i) loop.run_frame();
    }
    // Runs frames until `done` holds or `limit` seconds have passed; false on the limit.
    template <class F>
    bool RunUntil(F done, double limit = 10) {
        for (int i = 0; i < static_cast<int>(limit / 0.02); ++i) {
            if (done())
                return true;
            loop.run_frame();
        }
        return done();
    }

    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
    pelumo::Input input;
    pelumo::EventSystem events{scene, input, &loop};
    pelumo::SceneObject* canvas = nullptr;
    std::shared_ptr<pelumo::LogCapture> log = pelumo::LogCapture::attach();
    std::vector<std::string> sounds;
};

}  // namespace overlays
