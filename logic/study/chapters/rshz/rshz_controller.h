// `RSHZController`: the video kind framed by two narrated pictures (code 2, panel "RSHZ"). A step
// shows picture A with narration A while its video is prepared; then the child starts the video
// with "Play"; when it has played, picture B shows with narration B and the step is finished. A
// step whose video is missing or does not play goes from narration A straight on to picture and
// narration B. The child moves on with the forward button.
#pragma once

#include <string>

#include "logic/study/chapter_controller.h"
#include "logic/study/chapters/rshz/rshz_data.h"
#include "logic/study/chapters/rshz/rshz_panel.h"

namespace Hotfix::Manager {

class RSHZController : public ChapterController {
public:
    static constexpr const char* kStartSound = "3002";

    void ShowContent(const Data::RshzChData& data);
    void ShowStartPic(const Data::RshzChData& d);
    // Narration A has ended: the child is asked to start the video.
    void OnWaitingPlayVideo();
    // The video has played (or will not): picture and narration B.
    void OnVideoPlayEnd();
    void OnEndVoicePlayed();

protected:
    void OnChapterInfoLoaded(const std::string& chapterInfo) override;
    void PlayStartSound() override;
    void StartContent(const std::any& data) override;
    // The step's video stops before the end part shows.
    int CheckResultStar() override;
    void EndChapter() override;

private:
    UI::RshzPanel* Panel() const { return GetMainPanel<UI::RshzPanel>(); }

    std::string m_picB;
    std::string m_voiceB;
};

}  // namespace Hotfix::Manager
