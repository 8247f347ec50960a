/*
 * Takes a step's video through preparing, holding, playing and closing on a player reached through
 * m_link. The flags m_prepared, m_failed and testlock carry the state between player events, taps
 * and the controller's calls. PrepareVideo resets all three, and both ways out, Finished and
 * GiveUpVideo, close the video before they run OnVideoPlayEnd.
 */
#include "logic/study/chapters/rshz/rshz_panel.h"

#include "engine/core/log.h"
#include "logic/assets/dynamic_source_manager.h"

namespace Hotfix::UI {

namespace {

// A null root, an unknown path or a missing component all give an empty Ref, which is why the
// methods below test get() before use.
template <class T>
pelumo::Ref<T> Component(pelumo::SceneObject* root, std::string_view path) {
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return pelumo::Ref<T>(o ? o->get_component<T>() : nullptr);
}

}  // namespace

RshzPanel::RshzPanel(std::string url) : ChapterPanel(std::move(url)) {}

RshzPanel::~RshzPanel() {
    m_link.Detach();
}

void RshzPanel::GetChild() {
    ChapterPanel::GetChild();
    pelumo::SceneObject* content = GetContentPart();
    bgImg = Component<pelumo::Image>(content, "Pic");
    displayUI = Component<pelumo::VideoDisplay>(content, "Video");
    playBtn = Component<pelumo::Button>(content, "Play");
}

void RshzPanel::Init() {
    ChapterPanel::Init();
    if (pelumo::Button* b = playBtn.get()) {
        auto self = SelfRef(this);
        // Clearing first keeps one listener on the button if Init runs again, so a tap starts the
        // video once.
        b->on_click.remove_all_listeners();
        b->on_click.add_listener([self] {
            if (RshzPanel* p = self.get())
                p->PlayVideo();
        });
    }
    SetVideoActive(false);
    SetPlayBtnActive(false);
}

void RshzPanel::Destroy() {
    if (std::shared_ptr<pelumo::VideoPlayer> player = m_link.Player())
        player->stop();
    m_link.Detach();
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->set_player({});
    curMediaPlayer.reset();
    // Once the panel is destroyed, no player event can run the step's callback.
    OnVideoPlayEnd = nullptr;
    ChapterPanel::Destroy();
}

void RshzPanel::UpdatePic(const std::string& path) {
    pelumo::Image* image = bgImg.get();
    if (!image)
        return;
    // PlayVideo hides the picture, so a new one has to switch it on again.
    image->object().set_active(true);
    auto sprite =
        path.empty()
            ? nullptr
            : Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>(path);
    image->set_sprite(sprite, sprite ? path : std::string());
}

void RshzPanel::SetPicActive(bool active) {
    if (pelumo::Image* image = bgImg.get())
        image->object().set_active(active);
}

void RshzPanel::SetPlayBtnActive(bool active) {
    if (pelumo::Button* b = playBtn.get())
        b->object().set_active(active);
}

void RshzPanel::SetVideoActive(bool active) {
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->object().set_active(active);
}

// Both conditions count: during narration A the video is already held but the button is still
// hidden.
bool RshzPanel::WaitingForPlay() const {
    const pelumo::Button* b = playBtn.get();
    return testlock && b && b->object().active_self();
}

bool RshzPanel::PrepareVideo(const std::string& vname, const std::string& resPath) {
    videocachepath = vname;
    videorespath = resPath;
    // Cleared before the first exit, so every return of false leaves VideoUsable() false.
    m_prepared = false;
    m_failed = false;
    testlock = false;
    auto self = SelfRef(this);
    curMediaPlayer = m_link.Attach([self](pelumo::VideoPlayer& player, pelumo::VideoEvent event) {
        if (RshzPanel* p = self.get())
            p->OnVideoEvent(player, event);
    });
    if (!curMediaPlayer)
        return false;
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->set_player(curMediaPlayer);
    const std::optional<std::filesystem::path> path = Manager::VideoCachePath(vname);
    if (!path) {
        curMediaPlayer->close();
        return false;
    }
    pelumo::Log::info("video temp path:" + path->string());
    if (Manager::VideoFileCurrent(*path, resPath)) {
        pelumo::Log::info("本地有文件，预加载");
    } else {
        if (!Manager::WriteVideoFile(*path, resPath)) {
            // Nothing of an earlier step may stay open behind this one.
            curMediaPlayer->close();
            return false;
        }
        pelumo::Log::info("本地没有，拷贝文件");
    }
    curMediaPlayer->open(path->string(), false);
    // An error reported from inside open() has already set m_failed, which stays set here, so the
    // video still counts as unusable.
    m_prepared = true;
    testlock = true;
    pelumo::Log::info("锁住");
    return true;
}

void RshzPanel::PlayVideo() {
    if (!curMediaPlayer || !VideoUsable())
        return;
    // The lock goes first: the player reports Started from inside play().
    testlock = false;
    curMediaPlayer->play();
    SetPlayBtnActive(false);
    SetPicActive(false);
}

// Does no harm when no video is attached. The listener is still linked during stop() and close(),
// so their events may reach OnVideoEvent, which only logs Closing. m_failed is kept until the next
// PrepareVideo.
void RshzPanel::StopVideo() {
    testlock = false;
    m_prepared = false;
    if (std::shared_ptr<pelumo::VideoPlayer> player = m_link.Player()) {
        player->stop();
        player->close();
    }
    m_link.Detach();
    if (pelumo::VideoDisplay* d = displayUI.get())
        d->set_player({});
    curMediaPlayer.reset();
}

void RshzPanel::OnVideoEvent(pelumo::VideoPlayer& player, pelumo::VideoEvent event) {
    pelumo::Log::info("Event: " + std::string(pelumo::video_event_name(event)));
    switch (event) {
        case pelumo::VideoEvent::ReadyToPlay:
        case pelumo::VideoEvent::Started:
        case pelumo::VideoEvent::FirstFrameReady:
            // Any of these three events may come while the video is held, so each one stops the
            // player again.
            if (testlock) {
                player.stop();
                pelumo::Log::info("尝试关");
            }
            break;
        case pelumo::VideoEvent::FinishedPlaying:
            pelumo::Log::info(player.name() + "播放结束");
            Finished();
            break;
        case pelumo::VideoEvent::Closing:
            pelumo::Log::info("video:" + player.name() + "closing");
            break;
        case pelumo::VideoEvent::Error:
            GiveUpVideo("视频放不了，跳过视频：" + videocachepath);
            break;
        case pelumo::VideoEvent::Stalled:
            break;
    }
}

void RshzPanel::Finished() {
    SetPicActive(true);
    StopVideo();
    pelumo::Log::info("这里我也停了");
    if (OnVideoPlayEnd) {
        // Runs a copy, because the callback may lead to OnVideoPlayEnd being replaced for the next
        // step or cleared by Destroy.
        HotCallback<> end = OnVideoPlayEnd;
        end();
    }
}

void RshzPanel::GiveUpVideo(const std::string& why) {
    // Read before testlock is cleared, since WaitingForPlay() depends on it and would otherwise be
    // false.
    const bool waiting = WaitingForPlay();
    m_failed = true;
    testlock = false;
    if (!waiting)
        return;  // the step sees it through VideoUsable() when narration A ends
    pelumo::Log::warn(why);
    SetPicActive(true);
    StopVideo();
    if (OnVideoPlayEnd) {
        HotCallback<> end = OnVideoPlayEnd;
        end();
    }
}

}  // namespace Hotfix::UI
