// The two video kinds on the built sample course, their content parts with the video playing:
// "RshzFrame" (the fifth chapter of class 1004, the video started with "Play") and
// "CyjxPlusFrame" (the fifth chapter of class 1003, its second step: the video and the long
// explanation scrolling; "CyjxPlusShort" its first step, whose short explanation stands still).
// "Logic" runs one frame without drawing (the logic, the player taking its next picture, the
// layout); "Drawn" runs it and draws it headless at 1920 x 1080 (waiting for the drawing, no
// read-back). When a video has played through it starts again, so every frame measured is one with
// a video. Needs the built content (build/<preset>/content and builtin-content).
#include <benchmark/benchmark.h>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bench/support/study_rig.h"
#include "engine/video/video_player.h"
#include "logic/core/controller_manager.h"
#include "logic/data/data_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_controller.h"
#include "logic/study/chapters/rshz/rshz_controller.h"
#include "logic/study/class_launch.h"
#include "logic/study/class_study_panel.h"

namespace {

using namespace pelumo;
using Hotfix::Manager::ControllerManager;
using Hotfix::Manager::CyjxPlusController;
using Hotfix::Manager::RSHZController;

struct Videos : bench::StudyRig {
    Videos() : StudyRig("pelumo-video-bench") {}

    std::shared_ptr<VideoPlayer> Player() {
        return Hotfix::Manager::AudioManager::instance()->GetMediaPlayer();
    }
    // Class `id` with four chapters done, its fifth chosen at `step`, until `shown` holds.
    bool OpenFifth(int id, int step, const std::function<bool()>& shown) {
        launch->Clear();
        std::string chapters = "[";
        for (int i = 0; i < 5; ++i)
            chapters += std::string(i ? "," : "") + R"({"ChType":0,"StarNum":3,"Status":)" +
                        (i < 4 ? "2" : "1") + R"(,"StepIndex":)" +
                        std::to_string(i == 4 ? step : 0) + "}";
        chapters += "]";
        auto* data = Hotfix::Manager::DataManager::instance();
        data->SetLocalPrefs(std::to_string(id) + "_info", "");
        data->UpdateAllClassRecords({{"u", id, 2, 0, chapters}});
        if (!ShowChapterList(id))
            return false;
        launch->OnPlayerClickChapter(4);
        return RunUntil(shown);
    }

    RSHZController* Rshz() {
        return ControllerManager::instance()->GetController<RSHZController>();
    }
    CyjxPlusController* Plus() {
        return ControllerManager::instance()->GetController<CyjxPlusController>();
    }
    bool OpenRshz() {
        return OpenFifth(1004, 0, [&] {
            auto* p = Rshz()->GetMainPanel<Hotfix::UI::RshzPanel>();
            return p && p->WaitingForPlay() && Player()->is_prepared();
        });
    }
    bool OpenPlus(int step) {
        return OpenFifth(1003, step, [&] { return Player()->is_playing(); });
    }
    // One frame of kind 2 with its video playing: "Play" again whenever it waits, the step again
    // once its video has played.
    void RshzFrame() {
        auto* p = Rshz()->GetMainPanel<Hotfix::UI::RshzPanel>();
        if (p && !Player()->is_playing()) {
            if (!p->testlock) {
                // The video has played: the step again, straight on to its "Play".
                if (const std::any* step = Rshz()->GetCurrentChData()) {
                    Rshz()->ShowContent(std::any_cast<Hotfix::Data::RshzChData>(*step));
                    Hotfix::Manager::AudioManager::instance()->StopSoundArray(false);
                    Rshz()->OnWaitingPlayVideo();
                }
            }
            if (p->WaitingForPlay() && Player()->is_prepared())
                p->PlayVideo();
        }
        loop.run_frame();
    }
    // One frame of kind 6 with its video playing and its explanation scrolling.
    void PlusFrame() {
        auto* p = Plus()->GetPanel();
        if (p && !p->videoplayinglock)
            p->ClickVoice();
        loop.run_frame();
    }
};

Videos& Get() {
    static Videos v;
    return v;
}

template <bool Drawn, bool Plus, int Step = 1>
void BM_VideoFrame(benchmark::State& state) {
    Videos& v = Get();
    if (!v.ok || !(Plus ? v.OpenPlus(Step) : v.OpenRshz())) {
        state.SkipWithError("the content is not built or the chapter did not open");
        return;
    }
    if (Drawn)
        v.Screen();
    std::uint64_t pictures = 0;
    for (auto _ : state) {
        const std::uint64_t before = v.Player()->frames_shown();
        Plus ? v.PlusFrame() : v.RshzFrame();
        const std::uint64_t after = v.Player()->frames_shown();
        pictures += after >= before ? after - before : after;
        if (Drawn)
            v.display->renderer().finish();
    }
    state.counters["pictures_per_frame"] =
        static_cast<double>(pictures) / static_cast<double>(state.iterations());
    if (Drawn)
        state.SetLabel(v.display->renderer().driver_name());
}

void BM_RshzFrameLogic(benchmark::State& s) {
    BM_VideoFrame<false, false>(s);
}
void BM_RshzFrameDrawn(benchmark::State& s) {
    BM_VideoFrame<true, false>(s);
}
void BM_CyjxPlusFrameLogic(benchmark::State& s) {
    BM_VideoFrame<false, true>(s);
}
void BM_CyjxPlusFrameDrawn(benchmark::State& s) {
    BM_VideoFrame<true, true>(s);
}
void BM_CyjxPlusShortFrameDrawn(benchmark::State& s) {
    BM_VideoFrame<true, true, 0>(s);
}

#define VIDEO_FRAME(name)               \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(2.0)                  \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)
VIDEO_FRAME(BM_RshzFrameLogic);
VIDEO_FRAME(BM_CyjxPlusFrameLogic);
VIDEO_FRAME(BM_RshzFrameDrawn);
VIDEO_FRAME(BM_CyjxPlusFrameDrawn);
VIDEO_FRAME(BM_CyjxPlusShortFrameDrawn);

}  // namespace
