/*
 * Fills one GyywData record from a JSON object, key by key; the json library finds from_json
 * because it shares the record's namespace.
 */
#include "logic/study/chapters/gyyw/gyyw_data.h"

#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, GyywData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "Pic", d.Pic);
    ReadStepField(j, "Voice", d.Voice);
    ReadStepField(j, "Explain", d.Explain);
    ReadStepField(j, "AlignType", d.AlignType);
    ReadStepField(j, "AlignParams", d.AlignParams);
}

}  // namespace Hotfix::Data
