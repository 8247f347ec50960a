/*
 * Fills one JyljData record from a JSON object, through the from_json hook that the json library
 * looks up.
 */
#include "logic/study/chapters/jylj/jylj_data.h"

#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, JyljData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "Pic", d.Pic);
    ReadStepField(j, "Voice", d.Voice);
    ReadStepField(j, "Explain", d.Explain);
}

}  // namespace Hotfix::Data
