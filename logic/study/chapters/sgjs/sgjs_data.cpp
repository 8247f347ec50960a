/*
 * Fills the narrated step's record from the JSON keys of the same names, called by nlohmann
 * through the record's type.
 */
#include "logic/study/chapters/sgjs/sgjs_data.h"

#include "logic/study/chapters/narrated/narrated_text.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, SgjsData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "Pic", d.Pic);
    ReadStepField(j, "Content", d.Content);
    ReadStepField(j, "Voice", d.Voice);
}

}  // namespace Hotfix::Data
