// The step record of chapter kind 7 (`JyljData`, one JSON object per step): the sprite `Pic`,
// the "|"-separated narration clips `Voice` and the rich-text explanation `Explain`.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct JyljData {
    int Index = 0;
    std::string Pic;
    std::string Voice;
    std::string Explain;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, JyljData& d);

}  // namespace Hotfix::Data
