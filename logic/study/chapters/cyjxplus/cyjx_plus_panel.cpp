/*
 * Plays a step's video in place of narration and reports the step finished when it ends.
 * TryToPlayVideo attaches a listener through m_link, makes sure the cached file is there and opens
 * it; OnVideoEvent then starts playback at the first frame and leads the end, an error or too many
 * stalls to VideoDone. videoplayinglock is set from opening until the video ends or is stopped,
 * and keeps the voice button from restarting it. The names in cachev01 and cachev02 let ClickVoice
 * replay the video.
 */
#include "logic/study/chapters/cyjxplus/cyjx_plus_panel.h"

#include "engine/core/log.h"

namespace Hotfix::UI {

CyjxPlusPanel::CyjxPlusPanel(std::string url)
    : NarratedPanel(std::move(url), {kExplainLimit, kScrollSeconds, "Explain/VoicePos"}) {}

// Covers a panel that goes without Destroy, so that the player does not keep its listener.
CyjxPlusPanel::~CyjxPlusPanel() {
    m_link.Detach();
}

void CyjxPlusPanel::GetChild() {
    NarratedPanel::GetChild();
    pelumo::SceneObject* video = GetContentPart() ? GetContentPart()->find("Video") : nullptr;
    displayUI = pelumo::Ref<pelumo::VideoDisplay>(
        video ? video->get_component<pelumo::VideoDisplay>() : nullptr);
}

void CyjxPlusPanel::Init() {
    NarratedPanel::Init();
    SetVideoActive(false);
}

// The player is reached through the link, so it is stopped before Detach. The display and
// curMediaPlayer let go of it before the base destroys the panel.
void CyjxPlusPanel::Destroy() {
    if (std::shared_ptr<pelumo::VideoPlayer> player = m_link.Player())
        player->stop();
    m_link.Detach();
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->set_player({});
    curMediaPlayer.reset();
    NarratedPanel::Destroy();
}

void CyjxPlusPanel::SetVideoActive(bool active) {
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->object().set_active(active);
}

void CyjxPlusPanel::SetPicActive(bool active) {
    if (pelumo::Image* image = Pic.get())
        image->object().set_active(active);
}

// The names are stored before anything can fail, so ClickVoice can try again later. Each call also
// starts a fresh stall count.
bool CyjxPlusPanel::TryToPlayVideo(const std::string& vname, const std::string& resPath) {
    cachev01 = vname;
    cachev02 = resPath;
    stallCount = 0;
    SetVideoActive(true);
    // The listener holds a reference it checks on each event, not a bare `this`, because an event
    // may come after the panel is gone.
    auto self = SelfRef(this);
    curMediaPlayer = m_link.Attach([self](pelumo::VideoPlayer& player, pelumo::VideoEvent event) {
        if (CyjxPlusPanel* p = self.get())
            p->OnVideoEvent(player, event);
    });
    std::optional<std::filesystem::path> path;
    if (curMediaPlayer)
        path = Manager::VideoCachePath(vname);
    if (path) {
        pelumo::Log::info("temppath:" + path->string());
        // The file is written only when the cached one is not current; a failed write counts as
        // having no video.
        if (!Manager::VideoFileCurrent(*path, resPath) && !Manager::WriteVideoFile(*path, resPath))
            path.reset();
    }
    // StopVideo hides the picture, so the picture is shown after it, not before.
    if (!path) {
        StopVideo();
        SetVideoActive(false);
        SetPicActive(true);
        return false;
    }
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->set_player(curMediaPlayer);
    if (VoiceBtn)
        VoiceBtn->PlayVoice();
    // Set before opening, so that a click while the video loads does not open it again. The
    // picture stays until FirstFrameReady calls PlayVideo.
    videoplayinglock = true;
    curMediaPlayer->open(path->string(), false);
    return true;
}

void CyjxPlusPanel::PlayVideo() {
    SetPicActive(false);
    if (curMediaPlayer)
        curMediaPlayer->play();
    videoplayinglock = true;
}

// Leaves the picture hidden as well; callers that need it back show it afterwards.
void CyjxPlusPanel::StopVideo() {
    if (std::shared_ptr<pelumo::VideoPlayer> player = m_link.Player())
        player->stop();
    SetPicActive(false);
    videoplayinglock = false;
}

// Besides stopping, this closes the player and empties the names, after which ClickVoice shows
// just the explanation.
void CyjxPlusPanel::ClearVideo() {
    StopVideo();
    if (std::shared_ptr<pelumo::VideoPlayer> player = m_link.Player())
        player->close();
    m_link.Detach();
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->set_player({});
    curMediaPlayer.reset();
    SetVideoActive(false);
    SetPicActive(true);
    if (VoiceBtn)
        VoiceBtn->StopVoice();
    cachev01.clear();
    cachev02.clear();
}

void CyjxPlusPanel::OnVideoEvent(pelumo::VideoPlayer& player, pelumo::VideoEvent event) {
    pelumo::Log::info("Event: " + std::string(pelumo::video_event_name(event)));
    switch (event) {
        case pelumo::VideoEvent::ReadyToPlay:
            pelumo::Log::info("mp:" + player.name() + "readyto play");
            break;
        case pelumo::VideoEvent::FirstFrameReady:
            pelumo::Log::info(player.name() + "第一帧加载结束");
            PlayVideo();
            break;
        case pelumo::VideoEvent::FinishedPlaying:
            pelumo::Log::info(player.name() + "播放结束");
            VideoDone();
            break;
        case pelumo::VideoEvent::Stalled:
            // With a limit of 3, stalls one to three resume playback and the fourth ends the
            // video. The count runs over the whole video: playing on between stalls does not reset
            // it.
            if (++stallCount > kStallRestarts) {
                pelumo::Log::warn("视频卡住了" + std::to_string(kStallRestarts) +
                                  "次还没好，当作播放结束：" + cachev01);
                // Stopped by hand because the player, unlike at FinishedPlaying, has not come to
                // its end.
                player.stop();
                VideoDone();
                break;
            }
            pelumo::Log::warn("不晓得为啥会出现这个问题？尝试继续播放");
            PlayVideo();
            break;
        case pelumo::VideoEvent::Error:
            pelumo::Log::warn("视频放不了，当作播放结束：" + cachev01);
            VideoDone();
            break;
        case pelumo::VideoEvent::Started:
        case pelumo::VideoEvent::Closing:
            break;
    }
}

void CyjxPlusPanel::VideoDone() {
    videoplayinglock = false;
    SetVideoActive(false);
    SetPicActive(true);
    if (VoiceBtn)
        VoiceBtn->StopVoice();
    // Called last and from a local copy, since finishing the step may change or destroy the panel
    // that holds the callback.
    if (HotCallback<> finished = OnFinishCurrentStep)
        finished();
}

void CyjxPlusPanel::ClickVoice() {
    pelumo::Log::info("点击了喇叭按钮");
    if (videoplayinglock) {
        pelumo::Log::info("视频被锁住了");
        return;
    }
    if (!cachev01.empty())
        TryToPlayVideo(cachev01, cachev02);
    // Setting the same text again restarts the scroll of a long explanation.
    SetExplain(cacheContentStr);
    // The lock tells whether the replay really started: TryToPlayVideo leaves it false when it
    // fails, and the button then stays at rest.
    if (VoiceBtn && videoplayinglock)
        VoiceBtn->PlayVoice();
}

}  // namespace Hotfix::UI
