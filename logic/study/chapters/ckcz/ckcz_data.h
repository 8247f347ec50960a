// The step record of the read-aloud kind (`CkczData`, one JSON object per step): a picture, a
// text or question, the model reading (optionally a short video first), and the tip clips played
// after it. Lists inside the string fields are "|"-separated.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct CkczData {
    int Index = 0;
    std::string Pic;
    int Type = 0;
    std::string Content;
    std::string Video;
    std::string Voice;
    std::string CommonVoiceTip;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, CkczData& d);
// The steps of a chapter: a JSON array of records; throws on text that is not one.
std::vector<CkczData> ParseCkczSteps(const std::string& text);

}  // namespace Hotfix::Data
