/*
 * Runs steps that end with their video, or with a delay timer when no video plays. StartContent
 * clears what the step before left running and lets the base call ShowContent, which tries the
 * video and otherwise starts the timer. m_noVideoKey holds the pending timer, and it is cancelled
 * when a step starts, before the result and at the chapter's end.
 */
#include "logic/study/chapters/cyjxplus/cyjx_plus_controller.h"

#include "engine/media/scroll_rect_auto_scroll.h"
#include "logic/core/time_manager.h"

namespace Hotfix::Manager {

// The clearing comes before the base call, because that call runs ShowContent, which may start a
// new video or timer.
void CyjxPlusController::StartContent(const std::any& data) {
    CancelNoVideoTimer();
    if (UI::CyjxPlusPanel* panel = GetPanel())
        panel->StopVideo();
    NarratedController::StartContent(data);
}

void CyjxPlusController::ShowContent(const Data::CyjxPlusData& data) {
    UI::CyjxPlusPanel* panel = GetPanel();
    if (!panel)
        return;
    panel->UpdatePic(data.Pic);
    bool playing = false;
    // The class id goes in front of the file name: class 12 and "a.mp4" give "12_a.mp4".
    if (!data.Video.empty())
        playing =
            panel->TryToPlayVideo(std::to_string(classData.ClassID) + "_" + data.Video, data.Video);
    if (!playing)
        panel->ClearVideo();
    panel->SetExplain(data.Explain);
    if (playing)
        return;
    // Nothing would end this step: it ends once the child has had the explanation.
    pelumo::Log::warn("这一步没有视频，讲解看完就结束：" + data.Pic);
    // Kept by value, so a timer that fires after the chapter has moved on does not finish a later
    // step.
    const int step = curChapterIndex;
    m_noVideoKey = TimeManager::instance()->AddDelayAction(
        NoVideoSeconds(), Guard([this, step] {
            // Cleared before the step is finished, so that a timer started by a following step
            // would not lose its key.
            m_noVideoKey = -1;
            if (curChapterIndex == step && studyFlag == kPlaying)
                FinishCurrentStep();
        }));
}

// Has to be asked after SetExplain, which decides whether the text scrolls. A short text gives 2
// seconds, a scrolling one 1 + 15 + 2 = 18.
double CyjxPlusController::NoVideoSeconds() const {
    const UI::CyjxPlusPanel* panel = GetPanel();
    if (!panel || !panel->ExplainScrolls())
        return kNoVideoPause;
    // The scroll waits a second before it moves.
    return 1.0 + panel->ScrollSeconds() + kNoVideoPause;
}

// -1 stands for no pending timer, so a repeated call does nothing.
void CyjxPlusController::CancelNoVideoTimer() {
    if (m_noVideoKey >= 0)
        TimeManager::instance()->RemoveDelayAction(m_noVideoKey);
    m_noVideoKey = -1;
}

int CyjxPlusController::CheckResultStar() {
    CancelNoVideoTimer();
    if (UI::CyjxPlusPanel* panel = GetPanel())
        panel->StopVideo();
    return NarratedController::CheckResultStar();
}

void CyjxPlusController::EndChapter() {
    CancelNoVideoTimer();
    NarratedController::EndChapter();
}

}  // namespace Hotfix::Manager
