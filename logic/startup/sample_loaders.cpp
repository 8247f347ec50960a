/*
 * Registers timed progress reports as load tasks and opens each sample scene's first panel when
 * its load finishes. Registering only stores the tasks; SceneLoad starts them later, and each then
 * runs as a routine on the shared host.
 */
#include "logic/startup/sample_loaders.h"

#include <vector>

#include "logic/samples/sample_panels.h"

namespace Hotfix {

namespace {

// The steps and the callback are taken by value because the routine outlives the call that made
// it. The wait is kept as a reference, so it has to live until the last step.
pelumo::Routine ReportSteps(const pelumo::WaitSeconds& wait, std::vector<float> steps,
                            HotCallback<float> report) {
    for (float step : steps) {
        co_await wait;
        report(step);
    }
}

}  // namespace

void GameSceneLoad::RegisterAllLoadTask() {
    RegisterHalfSecondSteps();
    RegisterOneSecondSteps();
}

void SampleTimedLoad::RegisterHalfSecondSteps() {
    auto self = SelfRef(this);
    RegisterLoadTask([self](HotCallback<float> report) {
        if (SampleTimedLoad* loader = self.get())
            loader->StartRoutine(
                ReportSteps(HalfSecond(), {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, std::move(report)));
    });
}

void SampleTimedLoad::RegisterOneSecondSteps() {
    auto self = SelfRef(this);
    RegisterLoadTask([self](HotCallback<float> report) {
        if (SampleTimedLoad* loader = self.get())
            loader->StartRoutine(
                ReportSteps(OneSecond(), {0.3f, 0.5f, 0.8f, 1.0f}, std::move(report)));
    });
}

void GameSceneLoad::OnLoadFinish() {
    SceneLoad::OnLoadFinish();
    OpenFirstPanel<UI::GamePanel>();
}

void SampleSceneLoad::RegisterAllLoadTask() {
    RegisterHalfSecondSteps();
}

void SampleSceneLoad::OnLoadFinish() {
    OpenFirstPanel<UI::LoginPanel>();
}

}  // namespace Hotfix
