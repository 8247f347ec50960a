/*
 * Fills a step record from the JSON keys of the same names. nlohmann finds from_json by the
 * record's type, so it has to stay in the record's namespace.
 */
#include "logic/study/chapters/rshz/rshz_data.h"

#include "logic/study/chapters/step_fields.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, RshzChData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "PicA", d.PicA);
    ReadStepField(j, "PicB", d.PicB);
    ReadStepField(j, "VoiceA", d.VoiceA);
    ReadStepField(j, "VoiceB", d.VoiceB);
    ReadStepField(j, "VideoPath", d.VideoPath);
}

std::vector<RshzChData> ParseRshzSteps(const std::string& text) {
    return ParseChapterSteps<RshzChData>(text);
}

}  // namespace Hotfix::Data
