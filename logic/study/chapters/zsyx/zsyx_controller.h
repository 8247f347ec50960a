// `ZsyxController`: the questions kind (code 4, panel "ZSYX"). Each step asks a question with
// spoken answers: a choice of two pictures, of two texts, or a mind map of two-way sub-questions
// whose right pictures fly into the map's nodes. A right answer plays "04_right" and moves on; a
// wrong one plays "04_wrong" and shows the explanation (pictures, texts) or lets the child try
// again (mind map). Wrong answers lower the stars.
#pragma once

#include <string>
#include <vector>

#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/zsyx/zsyx_data.h"
#include "logic/study/chapters/zsyx/zsyx_panel.h"

namespace Hotfix::Manager {

class ZsyxController : public ChapterController {
public:
    static constexpr const char* kStartSound = "3004";
    static constexpr const char* kRight = "04_right";
    static constexpr const char* kWrong = "04_wrong";

    void ShowContent(const Data::ZsyxData& data);
    std::vector<Data::DaoTuData> GetDaotuData(const std::string& answerA,
                                              const std::string& answerB, const std::string& voiceA,
                                              const std::string& voiceB, const std::string& result);
    void OnSelectAnswer(const std::string& answer);
    void OnDaotuFlyEnd();

    std::vector<Data::DaoTuData> daotulist;
    int daotuIndex = 0;
    int WrongAnswerCount = 0;

protected:
    void OnChapterInfoLoaded(const std::string& chapterInfo) override;
    void PlayStartSound() override;
    void StartContent(const std::any& data) override;
    void EndChapter() override;
    int CheckResultStar() override;

private:
    UI::ZsyxPanel* Panel() const { return GetMainPanel<UI::ZsyxPanel>(); }
    const Data::ZsyxData* CurrentStep() const;
};

}  // namespace Hotfix::Manager
