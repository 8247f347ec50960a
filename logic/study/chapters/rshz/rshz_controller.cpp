/*
 * Runs a step as a chain of callbacks: ShowStartPic starts narration A, its end leads to
 * OnWaitingPlayVideo, the panel's OnVideoPlayEnd leads to narration B, and the end of that
 * finishes the step. The later links receive no step data, so picture and narration B wait in
 * m_picB and m_voiceB.
 */
#include "logic/study/chapters/rshz/rshz_controller.h"

#include "engine/core/log.h"
#include "logic/core/chelps.h"
#include "logic/media/audio_manager.h"

namespace Hotfix::Manager {

namespace {

// A list that yields no paths becomes an empty one, so callers can pass the result straight to
// PlaySoundArray.
std::vector<std::string> Voices(const std::string& list) {
    return CHelps::GetPaths(list).value_or(std::vector<std::string>{});
}

}  // namespace

void RSHZController::OnChapterInfoLoaded(const std::string& chapterInfo) {
    std::vector<Data::RshzChData> steps;
    try {
        steps = Data::ParseRshzSteps(chapterInfo);
    } catch (const std::exception& e) {
        // A parse error ends here, before any steps are stored or a panel is shown.
        pelumo::Log::error(std::string("视频章节数据解析失败：") + e.what());
        FailChapter();
        return;
    }
    SetChpterDataList(steps);
    ShowChapterPanel<UI::RshzPanel>();
}

void RSHZController::PlayStartSound() {
    AudioManager::instance()->AsynPlaySound(kStartSound, nullptr,
                                            Guard([this] { EnterContentPart(); }));
}

void RSHZController::StartContent(const std::any& data) {
    ChapterController::StartContent(data);
    // The pointer form of any_cast gives null for another type instead of throwing, so such data
    // shows nothing.
    if (const auto* step = std::any_cast<Data::RshzChData>(&data))
        ShowContent(*step);
}

void RSHZController::ShowContent(const Data::RshzChData& data) {
    ShowStartPic(data);
}

void RSHZController::ShowStartPic(const Data::RshzChData& d) {
    UI::RshzPanel* panel = Panel();
    if (!panel)
        return;
    m_picB = d.PicB;
    m_voiceB = d.VoiceB;
    // Also clears the prepared flag of the step before, so a step without a video path is found
    // unusable when narration A ends.
    panel->StopVideo();
    panel->UpdatePic(d.PicA);
    panel->SetVideoActive(false);
    panel->SetPlayBtnActive(false);
    if (d.VideoPath.empty()) {
        pelumo::Log::warn("这一步没有视频");
    } else {
        // The class number keeps equal file names of different classes apart in the cache: class
        // 12 with "a.mp4" gives "12_a.mp4".
        panel->PrepareVideo(std::to_string(classData.ClassID) + "_" + d.VideoPath, d.VideoPath);
    }
    panel->OnVideoPlayEnd = Guard([this] { OnVideoPlayEnd(); });
    // Narration A last: when its clips are all missing it ends at once, inside this call.
    AudioManager::instance()->PlaySoundArray(Voices(d.VoiceA),
                                             Guard([this] { OnWaitingPlayVideo(); }));
}

void RSHZController::OnWaitingPlayVideo() {
    UI::RshzPanel* panel = Panel();
    if (!panel)
        return;
    if (!panel->VideoUsable()) {
        pelumo::Log::warn("视频没有准备好，直接进行下一段：" + panel->videocachepath);
        OnVideoPlayEnd();
        return;
    }
    pelumo::Log::info("等待播放视频");
    panel->SetVideoActive(true);
    // With the button visible and the video still held, WaitingForPlay() turns true; from here on
    // a player error moves the step on through OnVideoPlayEnd.
    panel->SetPlayBtnActive(true);
}

void RSHZController::OnVideoPlayEnd() {
    UI::RshzPanel* panel = Panel();
    if (!panel)
        return;
    panel->SetVideoActive(false);
    panel->SetPlayBtnActive(false);
    panel->UpdatePic(m_picB);
    AudioManager::instance()->PlaySoundArray(Voices(m_voiceB),
                                             Guard([this] { OnEndVoicePlayed(); }));
}

void RSHZController::OnEndVoicePlayed() {
    pelumo::Log::info("准备进行下一段，自动");
    FinishCurrentStep();
}

int RSHZController::CheckResultStar() {
    if (UI::RshzPanel* panel = Panel())
        panel->StopVideo();
    return ChapterController::CheckResultStar();
}

void RSHZController::EndChapter() {
    ChapterController::EndChapter();
    UIPanelManager::instance()->DestroyPanel<UI::RshzPanel>();
}

}  // namespace Hotfix::Manager
