// The step record of the video kind with an explanation (`CyjxPlusData`, one JSON object per
// step): a picture, the video that plays instead of narration, and the explanation (rich text).
// `AlignType` and `AlignParams` come with the data but do not change what the step shows.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct CyjxPlusData {
    int Index = 0;
    std::string Pic;
    std::string Video;
    std::string Explain;
    int AlignType = 0;
    std::string AlignParams;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, CyjxPlusData& d);
// The steps of a chapter: a JSON array of records; throws on text that is not one.
std::vector<CyjxPlusData> ParseCyjxPlusSteps(const std::string& text);

}  // namespace Hotfix::Data
