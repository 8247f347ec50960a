// The step record of the questions kind (`ZsyxData`, one JSON object per step) and one
// sub-question of a mind map (`DaoTuData`). Lists inside the string fields are "|"-separated.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Hotfix::Data {

struct ZsyxData {
    static constexpr int kPictures = 1, kTexts = 2, kMindMap = 3;

    int Index = 0;
    int Type = 0;
    std::string Pic;
    std::string Question;
    std::string QVoice;
    std::string AnswerA;
    std::string VoiceA;
    std::string AnswerB;
    std::string VoiceB;
    std::string Result;
    std::string AnswerPic;
    std::string AnswerVoice;
};

struct DaoTuData {
    std::string answerA;
    std::string answerB;
    std::string voiceA;
    std::string voiceB;
    std::string result;
    bool operator==(const DaoTuData&) const = default;
};

// Absent keys keep their defaults; a value of the wrong type throws a json error.
void from_json(const nlohmann::json& j, ZsyxData& d);
// The steps of a chapter: a JSON array of records; throws on text that is not one.
std::vector<ZsyxData> ParseZsyxSteps(const std::string& text);

// The sub-questions of a mind map, entry i of each list; none (logged "思维导图数据填写异常，检查")
// when the five lists do not all have the same number of entries.
std::vector<DaoTuData> BuildDaotuData(const std::string& answerA, const std::string& answerB,
                                      const std::string& voiceA, const std::string& voiceB,
                                      const std::string& result);

// The number of characters (code points) of UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

}  // namespace Hotfix::Data
