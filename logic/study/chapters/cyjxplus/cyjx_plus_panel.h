// `CyjxPlusPanel` ("CYJXPlus"): the panel of the video kind with an explanation. Under "Content":
// the step picture "Pic", the video display "Video" over it (hidden at start), the explanation
// "Explain" with the voice button "Explain/VoicePos" inside it, and the fox "Huli". The video
// plays instead of narration: the picture gives way to it at its first picture and comes back
// when it has played; explanations of up to 80 characters (colour tags left out) show as they
// are, longer ones scroll over a fixed 15 seconds. The voice button is locked while the video
// plays and replays it afterwards.
//
// A video that keeps stalling is restarted a few times and then counted as played; one that the
// player cannot open counts as played too, so a step never waits for a video that will not come.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/ref.h"
#include "engine/video/video_display.h"
#include "engine/video/video_player.h"
#include "logic/media/video_link.h"
#include "logic/study/chapters/narrated/narrated_panel.h"

namespace Hotfix::UI {

class CyjxPlusPanel : public NarratedPanel {
public:
    static constexpr std::size_t kExplainLimit = 80;
    static constexpr float kScrollSeconds = 15.0f;
    // Stalls restarted before the video counts as played.
    static constexpr int kStallRestarts = 3;

    explicit CyjxPlusPanel(std::string url);
    ~CyjxPlusPanel() override;

    void GetChild() override;
    void Init() override;
    // Stops the player and takes this panel's listener off it, then the base destroy.
    void Destroy() override;

    // The voice button: replays the video (not while it plays) and shows the explanation again.
    void ClickVoice() override;
    // Shows the video `vname` (a file in the temporary cache folder, written from the cached
    // asset `resPath` when it is not there) and plays it once its first picture is ready. False
    // when there is no such video.
    bool TryToPlayVideo(const std::string& vname, const std::string& resPath);
    void PlayVideo();
    // Stops this panel's video (a step is left).
    void StopVideo();
    void OnVideoEvent(pelumo::VideoPlayer& player, pelumo::VideoEvent event);
    void SetVideoActive(bool active);
    // Forgets the step's video (a step without one).
    void ClearVideo();

    pelumo::Ref<pelumo::VideoDisplay> displayUI;
    std::shared_ptr<pelumo::VideoPlayer> curMediaPlayer;
    bool videoplayinglock = false;
    std::string cachev01;  // the video's file name
    std::string cachev02;  // the video's asset
    // Stalls of the current video.
    int stallCount = 0;

private:
    // The video has played, or counts as played: the picture again and the step finished.
    void VideoDone();
    void SetPicActive(bool active);

    Manager::VideoPlayerLink m_link;
};

}  // namespace Hotfix::UI
