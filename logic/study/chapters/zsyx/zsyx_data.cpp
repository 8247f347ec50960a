/*
 * Reads question steps from JSON and splits a mind map's parallel lists into sub-questions.
 * Reading is strict and throws on a bad field, whereas a mind map with uneven lists is logged and
 * comes back empty, leaving the caller to handle a step without sub-questions.
 */
#include "logic/study/chapters/zsyx/zsyx_data.h"

#include "engine/core/log.h"
#include "logic/core/chelps.h"
#include "logic/study/chapters/step_fields.h"

namespace Hotfix::Data {

void from_json(const nlohmann::json& j, ZsyxData& d) {
    ReadStepIndex(j, "Index", d.Index);
    ReadStepField(j, "Type", d.Type);
    ReadStepField(j, "Pic", d.Pic);
    ReadStepField(j, "Question", d.Question);
    ReadStepField(j, "QVoice", d.QVoice);
    ReadStepField(j, "AnswerA", d.AnswerA);
    ReadStepField(j, "VoiceA", d.VoiceA);
    ReadStepField(j, "AnswerB", d.AnswerB);
    ReadStepField(j, "VoiceB", d.VoiceB);
    ReadStepField(j, "Result", d.Result);
    ReadStepField(j, "AnswerPic", d.AnswerPic);
    ReadStepField(j, "AnswerVoice", d.AnswerVoice);
}

std::vector<ZsyxData> ParseZsyxSteps(const std::string& text) {
    return ParseChapterSteps<ZsyxData>(text);
}

std::vector<DaoTuData> BuildDaotuData(const std::string& answerA, const std::string& answerB,
                                      const std::string& voiceA, const std::string& voiceB,
                                      const std::string& result) {
    using Manager::CHelps;
    const auto lists = {CHelps::GetPaths(answerA), CHelps::GetPaths(answerB),
                        CHelps::GetPaths(voiceA), CHelps::GetPaths(voiceB),
                        CHelps::GetPaths(result)};
    std::vector<std::vector<std::string>> parts;
    // An absent list counts as empty, so it passes only if the other four are empty too. Sizes 2,
    // 2, 2, 2, 1 give no sub-questions at all, since pairing by position would be unreliable.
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
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a three-byte character
    // followed by "A" counts as 2.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

}  // namespace Hotfix::Data
