// `CkczPanel` ("CKCZ"): the read-aloud kind's panel. Under "Content": the step picture "Pic", the
// video display "Video" with its buttons "PlayVideo" and "PlayAgain", the title "TitleName", the
// texts "Question1" (centred or justified) and "Question4" (idiom layout), "QuesBtn" (hear the
// model reading again), "Record" (start recording), "Stop" (a skeletal object a press on which
// stops the recording) and the voice button "PlayRecord" (hear the recording).
//
// A step plays its model reading (after its video, when it has one), then offers recording; a
// recording stops when the child presses "Stop" or after 20 seconds, is trimmed and saved as a
// WAV file named after the class, the chapter and the step, and played back. A recording still
// running when the step changes or the panel closes is dropped, and its 20-second stop with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "logic/media/audio_recorder.h"
#include "logic/media/spine_voice_btn_view.h"
#include "logic/media/trigger_view.h"
#include "logic/media/video_link.h"
#include "logic/study/chapter_panel.h"

namespace pelumo {
class VideoDisplay;
}

namespace Hotfix::UI {

class CkczPanel : public ChapterPanel {
public:
    // The recorder's clip length and the longest a recording runs before it stops by itself.
    static constexpr int kMaxClipSeconds = 99;
    static constexpr double kAutoStopSeconds = 20.0;
    static constexpr double kHintDelaySeconds = 3.0;

    explicit CkczPanel(std::string url);
    ~CkczPanel() override;

    void GetChild() override;
    void Init() override;
    void Destroy() override;

    void UpdateContent(const std::string& picPath, int type, const std::string& tName,
                       const std::string& contentStr, int index);
    void SetVoicePath(std::vector<std::string> voices, std::vector<std::string> tips);
    void PlayContentVoice();
    void SetPlayBtnActive(bool active);
    void TryToPlayVideo(const std::string& vname, const std::string& resPath);
    void SetVideoActive(bool active);
    void OnClickPlayVideo();
    void PlayVideo();
    void OnVideoEvent(pelumo::VideoPlayer& player, pelumo::VideoEvent event);
    void ReplayQuesVoice();
    void OnEndVoice();
    void OnNormalEndVoice();
    void OnStartRecord();
    void AutoEndRecord();
    void OnClickStopRecord(TriggerView* view);
    void EndReord();
    std::string GetCurrentRecordFileName() const;
    void OnFinishRecording(const Tool::AudioRecorder::Clip& clip);
    void OnPlaySaveRecord();

    bool AutoStopPending() const { return cacheKey >= 0; }

    pelumo::Ref<pelumo::VideoDisplay> displayUI;
    std::shared_ptr<pelumo::VideoPlayer> curMediaPlayer;
    pelumo::Ref<pelumo::Image> bgImg;
    pelumo::Ref<pelumo::Button> playVideoBtn;
    pelumo::Ref<pelumo::Button> playAgainBtn;
    pelumo::Ref<pelumo::Text> titleName;
    pelumo::Ref<pelumo::Text> QuestionText1;
    pelumo::Ref<pelumo::Text> QuestionText4;
    pelumo::Ref<pelumo::Button> quesBtn;
    std::unique_ptr<SpineView> StopSpine;
    pelumo::Ref<pelumo::Button> RecordBtn;
    std::unique_ptr<SpineVoiceBtnView> playRecordBtn;
    HotCallback<> OnVideoPlayEnd;
    Tool::AudioRecorder recorder;
    int recordIndex = 0;
    bool bAutoEnd = false;
    std::string titleTipVoice;
    std::vector<std::string> cacheVoicelist;
    std::vector<std::string> cacheTipVoiceList;
    std::string vCacheP01;
    std::string vCacheP02;
    bool vplayLock = false;
    int cacheKey = -1;

private:
    // Writes the cached video asset `resPath` to `path` unless the file there is current; false
    // (logged) when there is neither, or the write failed.
    bool EnsureVideoFile(const std::filesystem::path& path, const std::string& resPath);
    // The step goes on without its video: the picture, then the reading and the invitation.
    void GoOnWithoutVideo(const std::string& why);
    void StopVideo();
    void DetachVideoListener();
    void CancelAutoStop();
    // Drops a running recording without keeping it.
    void DiscardRecording();
    void ShowHintHand(pelumo::SceneObject* at);
    static void StopHintHand();
    void Teardown();

    // This panel's own listener on the shared player.
    Manager::VideoPlayerLink m_link;
    std::string m_videoPath;  // the file this panel opened in the player
    bool m_tornDown = false;
};

}  // namespace Hotfix::UI
