// The class study on the built sample course. "EnterClass" opens class 1001 on a first visit
// (its container, its chapter containers and shared assets, then its first chapter's assets,
// steps and panel: the guided reading) until the first frame that shows the chapter's start part,
// behind a curtain that covers and reveals at once; the simulated seconds it took are the counter
// "sim_s", the wall time is the benchmark's. The question frames open the class's questions
// chapter (its second) from the chapter list. "QuestionFrameLogic" runs one frame of a running text
// question (voices playing, voice buttons animating) without drawing; "QuestionFrameDrawn" runs the
// frame and draws it headless at 1920 x 1080 (waiting for the drawing, no read-back). Needs the
// built content (build/<preset>/content and builtin-content).
#include <benchmark/benchmark.h>

#include "bench/support/study_rig.h"
#include "logic/core/controller_manager.h"
#include "logic/data/data_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/study/chapters/qlqs/qlqs_controller.h"
#include "logic/study/chapters/zsyx/zsyx_controller.h"
#include "logic/study/class_launch.h"

namespace {

using namespace pelumo;
using Hotfix::Manager::ControllerManager;
using Hotfix::Manager::QlqsController;
using Hotfix::Manager::ZsyxController;

struct Study : bench::StudyRig {
    ZsyxController* zsyx = nullptr;
    QlqsController* qlqs = nullptr;

    Study() : StudyRig("pelumo-study-bench") {
        if (!ok)
            return;
        zsyx = ControllerManager::instance()->GetController<ZsyxController>();
        qlqs = ControllerManager::instance()->GetController<QlqsController>();
    }

    bool StartShown() const {
        auto* panel = qlqs->GetMainPanel<Hotfix::UI::QlqsPanel>();
        return panel && panel->StartPart.get() && panel->StartPart->active_in_hierarchy();
    }
    // Class 1001 on a first visit, until its chapter shows the start part; the frames it took.
    int EnterClass() {
        launch->Clear();
        auto* data = Hotfix::Manager::DataManager::instance();
        data->SetLocalPrefs("1001_info", "");
        data->UpdateAllClassRecords({{"u", 1001, 1, 0, ""}});
        launch->StartClass(1001);
        int frames = 0;
        while (!StartShown() && frames < 100000) {
            loop.run_frame();
            ++frames;
        }
        return frames;
    }
    // The text question of the questions chapter, its voices running: the class seen before
    // with its guided reading done, the chapter chosen on the list.
    bool OpenQuestion() {
        launch->Clear();
        auto* data = Hotfix::Manager::DataManager::instance();
        data->SetLocalPrefs("1001_info", "");
        data->UpdateAllClassRecords({{"u", 1001, 2, 1,
                                      R"([{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},)"
                                      R"({"ChType":4,"StarNum":0,"Status":1,"StepIndex":0},)"
                                      R"({"ChType":7,"StarNum":0,"Status":0,"StepIndex":0},)"
                                      R"({"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}])"}});
        launch->StartClass(1001);
        RunUntil([&] { return launch->studyPanel != nullptr; });
        launch->OnPlayerClickChapter(1);
        RunUntil([&] {
            auto* panel = zsyx->GetMainPanel<Hotfix::UI::ZsyxPanel>();
            return panel && panel->ContentPart->active_in_hierarchy();
        });
        auto* panel = zsyx->GetMainPanel<Hotfix::UI::ZsyxPanel>();
        if (!panel)
            return false;
        panel->OnClickForward();  // to the text question
        return zsyx->curChapterIndex == 1;
    }
    // One frame; the question's voices start again whenever they are over.
    void QuestionFrame() {
        auto* panel = zsyx->GetMainPanel<Hotfix::UI::ZsyxPanel>();
        if (panel && Hotfix::Manager::AudioManager::instance()->cacheSoundID < 0)
            panel->ClickQeustionVoice();
        loop.run_frame();
    }
};

Study& Get() {
    static Study s;
    return s;
}

void BM_EnterClassToStartPart(benchmark::State& state) {
    Study& s = Get();
    if (!s.ok) {
        state.SkipWithError("the content is not built");
        return;
    }
    double frames = 0;
    for (auto _ : state) frames += s.EnterClass();
    state.counters["sim_s"] = frames * 0.02 / static_cast<double>(state.iterations());
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EnterClassToStartPart)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_QuestionFrameLogic(benchmark::State& state) {
    Study& s = Get();
    if (!s.ok || !s.OpenQuestion()) {
        state.SkipWithError("the content is not built or the question did not open");
        return;
    }
    for (auto _ : state) s.QuestionFrame();
    state.counters["step"] = s.zsyx->curChapterIndex;
}
BENCHMARK(BM_QuestionFrameLogic)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_QuestionFrameDrawn(benchmark::State& state) {
    Study& s = Get();
    if (!s.ok || !s.OpenQuestion()) {
        state.SkipWithError("the content is not built or the question did not open");
        return;
    }
    s.Screen();
    for (auto _ : state) {
        s.QuestionFrame();  // draws through the loop's Draw phase
        s.display->renderer().finish();
    }
    state.counters["draw_calls"] = static_cast<double>(s.display->renderer().stats().draw_calls);
    state.SetLabel(s.display->renderer().driver_name());
}
BENCHMARK(BM_QuestionFrameDrawn)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
