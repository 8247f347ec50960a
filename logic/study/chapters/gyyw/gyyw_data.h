// The step record of chapter kind 8 (`GyywData`, one JSON object per step): the sprite `Pic`,
// the "|"-separated narration clips `Voice` and the rich-text explanation `Explain`;
// `AlignType` and `AlignParams` are kept but do not change the display.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct GyywData {
    int Index = 0;
    std::string Pic;
    std::string Voice;
    std::string Explain;
    int AlignType = 0;
    std::string AlignParams;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, GyywData& d);

}  // namespace Hotfix::Data
