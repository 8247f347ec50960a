/*
 * Reads step records from JSON; the from_json overload sits in the record's own namespace, where
 * the JSON library finds it by argument-dependent lookup when it converts a record.
 */
#include "logic/study/chapters/ckcz/ckcz_data.h"

#include "logic/study/chapters/step_fields.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, CkczData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "Pic", d.Pic);
    ReadStepField(j, "Type", d.Type);
    ReadStepField(j, "Content", d.Content);
    ReadStepField(j, "Video", d.Video);
    ReadStepField(j, "Voice", d.Voice);
    ReadStepField(j, "CommonVoiceTip", d.CommonVoiceTip);
}

std::vector<CkczData> ParseCkczSteps(const std::string& text) {
    return ParseChapterSteps<CkczData>(text);
}

}  // namespace Hotfix::Data
