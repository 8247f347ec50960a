// The step lists of every chapter kind (a chapter's JSON from the downloaded content), read as
// each kind's controller reads them (a reading that fails is caught and logged there, as here).
// A list that is taken holds no negative index; the guided-reading pages are also timed and
// coloured from their text, as the page view does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "logic/study/chapters/ckcz/ckcz_data.h"
#include "logic/study/chapters/cyjx/cyjx_data.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_data.h"
#include "logic/study/chapters/gyyw/gyyw_data.h"
#include "logic/study/chapters/jylj/jylj_data.h"
#include "logic/study/chapters/kthd/kthd_data.h"
#include "logic/study/chapters/narrated/narrated_text.h"
#include "logic/study/chapters/qlqs/qlqs_data.h"
#include "logic/study/chapters/rshz/rshz_data.h"
#include "logic/study/chapters/sgjs/sgjs_data.h"
#include "logic/study/chapters/zsyx/zsyx_data.h"

using namespace Hotfix::Data;

namespace {

template <class T, class Use>
void read(const std::string& text, std::vector<T> (*parse)(const std::string&), Use use) {
    std::vector<T> steps;
    try {
        steps = parse(text);
    } catch (const std::exception&) {
        return;
    }
    for (const T& step : steps) {
        if (step.Index < 0)
            std::abort();
        use(step);
    }
}

void nothing(const auto&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    read(text, &ParseCkczSteps, nothing<CkczData>);
    read(text, &ParseRshzSteps, nothing<RshzChData>);
    read(text, &ParseZsyxSteps, [](const ZsyxData& d) {
        (void)BuildDaotuData(d.AnswerA, d.AnswerB, d.VoiceA, d.VoiceB, d.Result);
    });
    read(text, &ParseNarratedSteps<CyjxData>,
         [](const CyjxData& d) { (void)SplitCharacters(d.Word); });
    read(text, &ParseCyjxPlusSteps, [](const CyjxPlusData& d) { (void)ExplainLength(d.Explain); });
    read(text, &ParseNarratedSteps<GyywData>,
         [](const GyywData& d) { (void)ExplainLength(d.Explain); });
    read(text, &ParseNarratedSteps<JyljData>, nothing<JyljData>);
    read(text, &ParseNarratedSteps<KthdData>, nothing<KthdData>);
    read(text, &ParseNarratedSteps<SgjsData>, nothing<SgjsData>);
    read(text, &ParseQlqsSteps, [](const QlqsChData& page) {
        (void)QlqsPageTitle(page.ChType, "title");
        std::string out;
        (void)RedCharacterText(page.StrContent, page.Index, out);
    });
    return 0;
}
