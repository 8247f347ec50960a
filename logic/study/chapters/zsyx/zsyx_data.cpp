#include "logic/study/chapters/zsyx/zsyx_data.h"

#include "engine/core/log.h"
#include "logic/core/chelps.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, ZsyxData& d) {
    auto read = [&j](const char* key, auto& field) {
        if (auto it = j.find(key); it != j.end() && !it->is_null())
            it->get_to(field);
    };
    read("Index", d.Index);
    read("Type", d.Type);
    read("Pic", d.Pic);
    read("Question", d.Question);
    read("QVoice", d.QVoice);
    read("AnswerA", d.AnswerA);
    read("VoiceA", d.VoiceA);
    read("AnswerB", d.AnswerB);
    read("VoiceB", d.VoiceB);
    read("Result", d.Result);
    read("AnswerPic", d.AnswerPic);
    read("AnswerVoice", d.AnswerVoice);
}

std::vector<ZsyxData> ParseZsyxSteps(const std::string& text) {
    return nlohmann::json::parse(text).get<std::vector<ZsyxData>>();
}

std::vector<DaoTuData> BuildDaotuData(const std::string& answerA, const std::string& answerB,
                                      const std::string& voiceA, const std::string& voiceB,
                                      const std::string& result) {
    using Manager::CHelps;
    const auto lists = {CHelps::GetPaths(answerA), CHelps::GetPaths(answerB),
                        CHelps::GetPaths(voiceA), CHelps::GetPaths(voiceB),
                        CHelps::GetPaths(result)};
    std::vector<std::vector<std::string>> parts;
    for (const auto& l : lists) parts.push_back(l.value_or(std::vector<std::string>{}));
    const std::size_t n = parts[0].size();
    for (const auto& p : parts) {
        if (p.size() != n) {
            pelumo::Log::error("思维导图数据填写异常，检查");
            return {};
        }
    }
    std::vector<DaoTuData> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({parts[0][i], parts[1][i], parts[2][i], parts[3][i], parts[4][i]});
    return out;
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

}  // namespace Hotfix::Data
