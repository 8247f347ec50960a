/*
 * Fills one word step from its JSON object, through an overload the JSON library finds by
 * argument-dependent lookup in the record's namespace.
 */
#include "logic/study/chapters/cyjx/cyjx_data.h"

#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, CyjxData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "Pic", d.Pic);
    ReadStepField(j, "Word", d.Word);
    ReadStepField(j, "Voice", d.Voice);
    ReadStepField(j, "Explain", d.Explain);
    ReadStepField(j, "AlignType", d.AlignType);
    ReadStepField(j, "AlignParams", d.AlignParams);
}

}  // namespace Hotfix::Data
