// `CkczController`: the read-aloud kind (code 5, panel "CKCZ"). Each step shows a picture with a
// text or question, plays a model reading (or first a short video, then the reading), and then
// invites the child to record their own reading and to listen to it. The step's type gives its
// title and the text's layout; type 21 moves on by itself once its reading ends; type 6 plays the
// title voice "c_erge" before the reading of the chapter's first step.
#pragma once

#include <string>

#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/ckcz/ckcz_data.h"
#include "logic/study/chapters/ckcz/ckcz_panel.h"

namespace Hotfix::Manager {

class CkczController : public ChapterController {
public:
    static constexpr const char* kStartSound = "3005";
    static constexpr int kAutoEndType = 21;

    void ShowContent(const Data::CkczData& data);
    // The title of a step type ("" for a type without one).
    static std::string GetTilteName(int type);
    // The voice played before the first step's reading ("" for none).
    static std::string GetTitleVoice(int type);

protected:
    void OnChapterInfoLoaded(const std::string& chapterInfo) override;
    void PlayStartSound() override;
    void StartContent(const std::any& data) override;
    void EndChapter() override;

private:
    UI::CkczPanel* Panel() const { return GetMainPanel<UI::CkczPanel>(); }
    // Counts the steps shown, so a title voice that ends after the step changed starts nothing.
    int m_stepSerial = 0;
};

}  // namespace Hotfix::Manager
