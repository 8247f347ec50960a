/*
 * Turns a chapter's JSON text into CyjxPlusData records: ParseCyjxPlusSteps starts the parsing,
 * and from_json, found by the json library through the record's namespace, fills one record.
 */
#include "logic/study/chapters/cyjxplus/cyjx_plus_data.h"

#include "logic/study/chapters/step_fields.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, CyjxPlusData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "Pic", d.Pic);
    ReadStepField(j, "Video", d.Video);
    ReadStepField(j, "Explain", d.Explain);
    ReadStepField(j, "AlignType", d.AlignType);
    ReadStepField(j, "AlignParams", d.AlignParams);
}

std::vector<CyjxPlusData> ParseCyjxPlusSteps(const std::string& text) {
    return ParseChapterSteps<CyjxPlusData>(text);
}

}  // namespace Hotfix::Data
