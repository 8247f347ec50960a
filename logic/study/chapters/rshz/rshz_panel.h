// `RshzPanel` ("RSHZ"): the panel of the video kind framed by two narrated pictures. Under
// "Content": the step picture "Pic", the video display "Video" and the button "Play" that starts
// the video, both hidden at start.
//
// A step's video is prepared while narration A plays and held still (`testlock`: the player is
// stopped whenever it reports being ready, started or showing its first picture) until the child
// taps "Play". When it has played through, the video is closed, the panel's listener leaves the
// shared player and `OnVideoPlayEnd` runs. A video that cannot be prepared, or that the player
// cannot play, is reported by `VideoUsable()` so the step goes on without it.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/video/video_display.h"
#include "engine/video/video_player.h"
#include "logic/core/hot_callback.h"
#include "logic/media/video_link.h"
#include "logic/study/chapter_panel.h"

namespace Hotfix::UI {

class RshzPanel : public ChapterPanel {
public:
    explicit RshzPanel(std::string url);
    ~RshzPanel() override;

    void GetChild() override;
    void Init() override;
    // Stops the player and takes this panel's listener off it, then the base destroy.
    void Destroy() override;

    void UpdatePic(const std::string& path);
    void SetPicActive(bool active);
    void SetPlayBtnActive(bool active);
    void SetVideoActive(bool active);
    // Prepares the video `vname` (a file in the temporary cache folder, written from the cached
    // asset `resPath` when it is not there) without starting it, and holds it for "Play". False
    // when there is no video to prepare.
    bool PrepareVideo(const std::string& vname, const std::string& resPath);
    // "Play": starts the prepared video.
    void PlayVideo();
    // Stops and closes this panel's video, if any, and leaves the player (a step is left).
    void StopVideo();
    void OnVideoEvent(pelumo::VideoPlayer& player, pelumo::VideoEvent event);
    // Whether this step's video was prepared and the player has not refused it.
    bool VideoUsable() const { return m_prepared && !m_failed; }
    // Whether the child is being asked to tap "Play".
    bool WaitingForPlay() const;

    pelumo::Ref<pelumo::VideoDisplay> displayUI;
    std::shared_ptr<pelumo::VideoPlayer> curMediaPlayer;
    pelumo::Ref<pelumo::Image> bgImg;
    pelumo::Ref<pelumo::Button> playBtn;
    HotCallback<> OnVideoPlayEnd;
    std::string videocachepath;
    std::string videorespath;
    bool testlock = false;

private:
    void Finished();
    // The video will not play (missing or refused): when the child was waiting for it, the step
    // goes on as if it had played.
    void GiveUpVideo(const std::string& why);

    Manager::VideoPlayerLink m_link;
    bool m_prepared = false;
    bool m_failed = false;
};

}  // namespace Hotfix::UI
