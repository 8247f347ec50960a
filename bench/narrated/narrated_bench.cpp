// One frame of each narrated chapter kind's content part on the built sample course: the
// chapter is opened from its class's list (class records say the chapters before it are done),
// moved to its second step (a long explanation scrolling along with its narration, the voice
// button and the fox animating), and its frames are run, the narration starting again whenever
// it is over. "...Logic" runs the frame without drawing; "...Drawn" runs it and draws it headless
// at 1920 x 1080 (waiting for the drawing, no read-back). The argument is the class; the kind is
// in the label. Needs the built content (build/<preset>/content and builtin-content).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/study_rig.h"
#include "logic/data/data_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/narrated/narrated_panel.h"
#include "logic/study/class_launch.h"
#include "logic/study/class_study_panel.h"

namespace {

namespace fs = std::filesystem;
using namespace pelumo;
using Hotfix::Manager::ChapterController;
using Hotfix::UI::NarratedPanel;

using bench::ReadFile;

struct Narrated : bench::StudyRig {
    Narrated() : StudyRig("pelumo-narrated-bench", std::getenv("NARR_BENCH_LOG") != nullptr) {}

    ChapterController* Running() const { return launch->runningChapter; }
    NarratedPanel* Panel() const {
        ChapterController* c = Running();
        return c ? dynamic_cast<NarratedPanel*>(c->mainPanel) : nullptr;
    }
    // Chapter `chapter` of class `id`, at its second step; false when it did not come up.
    bool Open(int id, int chapter, int kind) {
        launch->Clear();
        auto* data = Hotfix::Manager::DataManager::instance();
        // One record per chapter of the class, as its container lists them.
        const auto info = nlohmann::json::parse(
            ReadFile(fs::path(PELUMO_SOURCE_DIR) / "content/course" /
                     ("class_" + std::to_string(id)) / (std::to_string(id) + ".data.json")));
        const int count = static_cast<int>(info["fields"]["ClassCharpterList"].size());
        std::string chapters = "[";
        for (int i = 0; i < count; ++i) {
            chapters += (i ? "," : "") + std::string(R"({"ChType":)") +
                        std::to_string(i == chapter ? kind : 1) + R"(,"StarNum":3,"Status":)" +
                        (i < chapter    ? "2"
                         : i == chapter ? "1"
                                        : "0") +
                        R"(,"StepIndex":0})";
        }
        chapters += "]";
        std::vector<Hotfix::Data::ClassRecord_Net> records;
        for (int c = 1001; c <= 1006; ++c) {
            data->SetLocalPrefs(std::to_string(c) + "_info", "");
            records.push_back({"u", c, 2, 1, c == id ? chapters : ""});
        }
        data->UpdateAllClassRecords(records);
        if (!ShowChapterList(id))
            return false;
        for (int i = 0; i < 50; ++i) loop.run_frame();  // the list settles
        launch->OnPlayerClickChapter(chapter);
        if (!RunUntil([&] { return Panel() && Panel()->ContentPart->active_in_hierarchy(); }))
            return false;
        Panel()->OnClickForward();
        return Running()->curChapterIndex == 1;
    }
    // One frame; the narration starts again whenever it is over.
    void Frame() {
        NarratedPanel* p = Panel();
        if (p && Hotfix::Manager::AudioManager::instance()->cacheSoundID < 0)
            p->ClickVoice();
        loop.run_frame();
    }
};

Narrated& Get() {
    static Narrated s;
    return s;
}

struct Kind {
    int classID, chapter, kind;
    const char* name;
};
constexpr Kind kKinds[] = {{1005, 1, 7, "JYLJ"},
                           {1004, 1, 10, "KTHD"},
                           {1006, 1, 8, "GYYW"},
                           {1003, 1, 9, "SGJS"},
                           {1002, 1, 3, "CYJX"}};

const Kind* KindOf(int classID) {
    for (const Kind& k : kKinds)
        if (k.classID == classID)
            return &k;
    return nullptr;
}

// One run per kind, by its class, in the order of kKinds.
void EveryKind(benchmark::internal::Benchmark* b) {
    for (const Kind& k : kKinds) b->Arg(k.classID);
    b->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);
}

void BM_NarratedFrameLogic(benchmark::State& state) {
    Narrated& s = Get();
    const Kind* k = KindOf(static_cast<int>(state.range(0)));
    if (!s.ok || !k || !s.Open(k->classID, k->chapter, k->kind)) {
        state.SkipWithError("the content is not built or the chapter did not open");
        return;
    }
    for (auto _ : state) s.Frame();
    state.SetLabel(k->name);
    state.counters["scrolls"] = s.Panel()->ExplainScrolls() ? 1 : 0;
}
BENCHMARK(BM_NarratedFrameLogic)->Apply(EveryKind);

void BM_NarratedFrameDrawn(benchmark::State& state) {
    Narrated& s = Get();
    const Kind* k = KindOf(static_cast<int>(state.range(0)));
    if (!s.ok || !k || !s.Open(k->classID, k->chapter, k->kind)) {
        state.SkipWithError("the content is not built or the chapter did not open");
        return;
    }
    s.Screen();
    for (auto _ : state) {
        s.Frame();  // draws through the loop's Draw phase
        s.display->renderer().finish();
    }
    state.SetLabel(std::string(k->name) + " " + s.display->renderer().driver_name());
    state.counters["draw_calls"] = static_cast<double>(s.display->renderer().stats().draw_calls);
}
BENCHMARK(BM_NarratedFrameDrawn)->Apply(EveryKind);

}  // namespace
