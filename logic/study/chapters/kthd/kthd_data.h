// The step record of chapter kind 10 (`KthdData`, one JSON object per step): the sprite `Pic`,
// the "|"-separated narration clips `Voice` and the rich-text explanation `Explain`.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct KthdData {
    int Index = 0;
    std::string Pic;
    std::string Voice;
    std::string Explain;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, KthdData& d);

}  // namespace Hotfix::Data
