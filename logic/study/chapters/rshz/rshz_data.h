// The step record of the video kind framed by two narrated pictures (`RshzChData`, one JSON
// object per step): picture and narration A, then the video the child starts, then picture and
// narration B. Lists inside the string fields are "|"-separated.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct RshzChData {
    int Index = 0;
    std::string PicA;
    std::string PicB;
    std::string VoiceA;
    std::string VoiceB;
    std::string VideoPath;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, RshzChData& d);
// The steps of a chapter: a JSON array of records; throws on text that is not one.
std::vector<RshzChData> ParseRshzSteps(const std::string& text);

}  // namespace Hotfix::Data
