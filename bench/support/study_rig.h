// The rig the class-study benchmarks share: the built sample course (build/<preset>/content and
// builtin-content) opened headless and without sign-in, the logic's managers stepped by a frame
// loop on the simulated clock (0.02 s a frame), a curtain that covers and reveals at once, and a
// headless display at 1920 x 1080 opened only for the drawn frames. A benchmark derives from it,
// seeds the class records it needs and opens its chapter from the class's list.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/support/read_file.h"
#include "engine/assets/asset_system.h"
#include "engine/audio/sound_pool.h"
#include "engine/core/frame_loop.h"
#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween_manager.h"
#include "logic/core/logic_context.h"
#include "logic/study/class_launch.h"

namespace pelumo::bench {

struct StudyRig {
    // `name` names the temporary folder of the run's data and caches, removed again when the rig
    // goes; `log` keeps the log on stderr. `ok` is false when the content is not built.
    explicit StudyRig(const std::string& name, bool log = false);
    ~StudyRig();
    StudyRig(const StudyRig&) = delete;
    StudyRig& operator=(const StudyRig&) = delete;

    // Runs frames until `done` holds, for at most two minutes of real time (content loads on
    // worker threads in real time while simulated frames run back to back, so a count of frames
    // runs out first on a busy machine); whether it holds.
    bool RunUntil(const std::function<bool()>& done);
    // Starts class `id` from the records given before and runs until its chapter list shows.
    bool ShowChapterList(int id);
    // The headless display, opened on the first call; once open it draws in the loop's Draw phase.
    Display& Screen();

    FrameLoop loop{0.02};
    Scene scene{&loop};
    std::filesystem::path temp;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<SoundPool> pool;
    std::unique_ptr<AssetSystem> builtin;
    std::unique_ptr<AssetSystem> course;
    std::unique_ptr<TweenManager> tweens;
    std::unique_ptr<Display> display;
    Hotfix::Manager::ClassLaunch* launch = nullptr;
    bool ok = false;
    // Last, so the logic goes before the engine parts above.
    Hotfix::LogicContext context;
};

}  // namespace pelumo::bench
