// The step record of chapter kind 3 (`CyjxData`, one JSON object per step): the sprite `Pic`, the
// word `Word` (1 to 10 characters) laid out in character boxes by `AlignType`, the position of
// the seven-box layout `AlignParams` ("x_y"), the "|"-separated narration clips `Voice` and the
// rich-text explanation `Explain`.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct CyjxData {
    int Index = 0;
    std::string Pic;
    std::string Word;
    std::string Voice;
    std::string Explain;
    int AlignType = 0;
    std::string AlignParams;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, CyjxData& d);

}  // namespace Hotfix::Data
