// The step record of chapter kind 9 (`SgjsData`, one JSON object per step): the sprite `Pic`, the
// rich-text explanation `Content` and the "|"-separated narration clips `Voice`.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct SgjsData {
    int Index = 0;
    std::string Pic;
    std::string Content;
    std::string Voice;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, SgjsData& d);

}  // namespace Hotfix::Data
