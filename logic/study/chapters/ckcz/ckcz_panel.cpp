/*
 * Runs one read-aloud step at a time: UpdateContent clears what the last step left, SetVoicePath
 * stores the clips, then PlayContentVoice or TryToPlayVideo starts playback. A video that ends or
 * fails leads on to the reading, and the end of the reading offers recording or moves the chapter
 * forward. A recording goes from OnStartRecord through EndReord to OnFinishRecording, which saves
 * it and plays it back. Sounds, timers and the shared player can call back late, so their handlers
 * hold a SelfRef and test it before touching the panel.
 */
#include "logic/study/chapters/ckcz/ckcz_panel.h"

#include <fstream>
#include <system_error>

#include "engine/assets/asset_types.h"
#include "engine/core/log.h"
#include "engine/video/video_display.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/core/controller_manager.h"
#include "logic/core/time_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/media/sav_wav.h"
#include "logic/media/video_link.h"
#include "logic/study/class_launch.h"
#include "logic/ui/tutorial_panel.h"
#include "logic/ui/ui_helper.h"

namespace Hotfix::UI {

namespace {

using pelumo::Log;
namespace fs = std::filesystem;

Manager::AudioManager* Audio() {
    return Manager::AudioManager::instance();
}

void Activate(pelumo::SceneObject* o, bool on) {
    if (o)
        o->set_active(on);
}

template <class T>
void Activate(const pelumo::Ref<T>& c, bool on) {
    if (T* component = c.get())
        component->object().set_active(on);
}

template <class T>
pelumo::Ref<T> Component(pelumo::SceneObject* root, std::string_view path) {
    // A missing object and a missing component both end as an empty reference, which the helpers
    // above skip.
    pelumo::SceneObject* o = root ? root->find(path) : nullptr;
    return pelumo::Ref<T>(o ? o->get_component<T>() : nullptr);
}

template <class F>
void BindClick(const pelumo::Ref<pelumo::Button>& b, F f) {
    if (pelumo::Button* button = b.get()) {
        // Earlier listeners go first, so binding a button again does not make one press run two
        // handlers.
        button->on_click.remove_all_listeners();
        button->on_click.add_listener(std::move(f));
    }
}

// Types whose text sits in "Question4"; centred types in "Question1".
bool UsesIdiomBox(int type) {
    return type == 4;
}
bool IsCentred(int type) {
    // Types not listed here, such as 1 and 2, get justified text.
    return type == 3 || type == 6 || type == 7 || type == 8 || type == 21;
}

}  // namespace

CkczPanel::CkczPanel(std::string url) : ChapterPanel(std::move(url)) {}

CkczPanel::~CkczPanel() {
    // Covers a panel that is deleted without Destroy; after a Destroy the m_tornDown flag makes
    // this call return at once.
    Teardown();
}

void CkczPanel::GetChild() {
    // The base goes first because the elements below are looked up under its content part.
    ChapterPanel::GetChild();
    pelumo::SceneObject* content = GetContentPart();
    bgImg = Component<pelumo::Image>(content, "Pic");
    displayUI = Component<pelumo::VideoDisplay>(content, "Video");
    playVideoBtn = Component<pelumo::Button>(content, "PlayVideo");
    playAgainBtn = Component<pelumo::Button>(content, "PlayAgain");
    titleName = Component<pelumo::Text>(content, "TitleName");
    QuestionText1 = Component<pelumo::Text>(content, "Question1");
    QuestionText4 = Component<pelumo::Text>(content, "Question4");
    quesBtn = Component<pelumo::Button>(content, "QuesBtn");
    RecordBtn = Component<pelumo::Button>(content, "Record");
    if (content)
        StopSpine = SpineView::CreateSpineFromTF(content, "Stop");
    if (pelumo::SceneObject* play = content ? content->find("PlayRecord") : nullptr)
        playRecordBtn = std::make_unique<SpineVoiceBtnView>(play);
}

void CkczPanel::Init() {
    ChapterPanel::Init();
    auto self = SelfRef(this);
    SetVideoActive(false);
    SetPlayBtnActive(false);
    // One handler serves both video buttons, since a first play and a replay use the same stored
    // names.
    auto playVideo = [self] {
        if (CkczPanel* p = self.get())
            p->OnClickPlayVideo();
    };
    BindClick(playVideoBtn, playVideo);
    BindClick(playAgainBtn, playVideo);
    Activate(playAgainBtn, false);
    if (StopSpine) {
        StopSpine->AddTriggerEvent(pelumo::PointerEventType::Down, [self](TriggerView* view) {
            if (CkczPanel* p = self.get())
                p->OnClickStopRecord(view);
        });
        Activate(StopSpine->transform(), false);
    }
    BindClick(RecordBtn, [self] {
        if (CkczPanel* p = self.get())
            p->OnStartRecord();
    });
    Activate(RecordBtn, false);
    if (playRecordBtn) {
        playRecordBtn->OnClickVoice = [self] {
            if (CkczPanel* p = self.get())
                p->OnPlaySaveRecord();
        };
        playRecordBtn->Hide();
    }
    BindClick(quesBtn, [self] {
        if (CkczPanel* p = self.get())
            p->ReplayQuesVoice();
    });
    Activate(quesBtn, false);
    Activate(QuestionText1, false);
    Activate(QuestionText4, false);
}

void CkczPanel::Destroy() {
    // Our own teardown comes before the base's, so the recording, timer and player are released
    // before the panel is taken down.
    Teardown();
    ChapterPanel::Destroy();
}

void CkczPanel::Teardown() {
    if (m_tornDown)
        return;
    m_tornDown = true;
    // A recording still running is dropped: closing never saves or plays what was half said.
    DiscardRecording();
    CancelAutoStop();
    StopVideo();
    DetachVideoListener();
    // The display gives up the player before this panel drops its own pointer, so neither keeps
    // hold of it.
    if (pelumo::VideoDisplay* display = displayUI.get())
        display->set_player({});
    curMediaPlayer.reset();
    if (Manager::AudioManager* audio = Manager::AudioManager::existing())
        audio->TryToStopRecordSound();
}

// --- a step

void CkczPanel::UpdateContent(const std::string& picPath, int type, const std::string& tName,
                              const std::string& contentStr, int index) {
    // An empty path sets a null sprite, so the picture of the step before does not stay on screen.
    if (pelumo::Image* image = bgImg.get()) {
        auto sprite =
            picPath.empty()
                ? nullptr
                : Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>(picPath);
        image->set_sprite(sprite, sprite ? picPath : std::string());
        // PlayVideo hides the picture, so a new step has to switch it on again.
        image->object().set_active(true);
    }
    bAutoEnd = false;
    const bool idiom = UsesIdiomBox(type);
    // Type 4 fills "Question4" and hides "Question1"; type 3 fills "Question1" centred, and type 1
    // fills it justified. "Question4" keeps its own alignment.
    pelumo::Text* shown = idiom ? QuestionText4.get() : QuestionText1.get();
    Activate(QuestionText4, idiom);
    Activate(QuestionText1, !idiom);
    if (shown) {
        shown->set_text(contentStr);
        if (!idiom)
            shown->set_alignment(IsCentred(type) ? pelumo::Text::Alignment::Center
                                                 : pelumo::Text::Alignment::Justified);
    }
    if (type == 21)
        bAutoEnd = true;
    if (pelumo::Text* t = titleName.get())
        t->set_text(tName);
    recordIndex = index;
    // The step before may still be recording or showing its video: neither outlives it.
    DiscardRecording();
    // Must follow the discard: EndReord ends the recorder in the way that keeps the clip, and
    // recordIndex already names the new step, so a clip still running would be saved under the
    // wrong step. It also switches "Record" on, which is undone below.
    EndReord();
    StopVideo();
    SetVideoActive(false);
    vplayLock = false;
    // With the names empty, OnClickPlayVideo does nothing until TryToPlayVideo stores new ones.
    vCacheP01.clear();
    vCacheP02.clear();
    Activate(playAgainBtn, false);
    Activate(quesBtn, false);
    // The reading comes first; recording is offered once it has ended.
    Activate(RecordBtn, false);
    StopHintHand();
    if (playRecordBtn) {
        Audio()->TryToStopRecordSound();
        // The file name is built from recordIndex, so this test depends on the index set above.
        // The button appears only when this step already has a recording.
        if (Audio()->CheckRecordSound(GetCurrentRecordFileName())) {
            playRecordBtn->StopVoice();
            playRecordBtn->Show();
        } else {
            playRecordBtn->Hide();
        }
    }
}

void CkczPanel::SetVoicePath(std::vector<std::string> voices, std::vector<std::string> tips) {
    // UpdateContent does not clear these lists, so they must be set for each step before its video
    // or reading starts.
    cacheVoicelist = std::move(voices);
    cacheTipVoiceList = std::move(tips);
}

void CkczPanel::PlayContentVoice() {
    Activate(RecordBtn, false);
    auto self = SelfRef(this);
    // This reading ends in OnNormalEndVoice, whereas the one after a finished video ends in
    // OnEndVoice, which also offers "PlayAgain".
    Audio()->PlaySoundArray(cacheVoicelist, [self] {
        if (CkczPanel* p = self.get())
            p->OnNormalEndVoice();
    });
}

void CkczPanel::OnNormalEndVoice() {
    if (bAutoEnd) {
        // The reading has played to its end: the step is done, not skipped.
        if (auto finished = OnFinishCurrentStep)
            finished();
        // Moving forward comes last because it can change the step or close the panel; no member
        // is used after it.
        if (auto forward = forwardAction)
            forward();
        return;
    }
    // Recording is offered before the tips play, so the child need not wait for them; "QuesBtn"
    // appears only after them.
    Activate(RecordBtn, true);
    if (cacheTipVoiceList.empty()) {
        Activate(quesBtn, true);
        return;
    }
    auto self = SelfRef(this);
    Audio()->PlaySoundArray(cacheTipVoiceList, [self] {
        if (CkczPanel* p = self.get())
            Activate(p->quesBtn, true);
    });
}

void CkczPanel::ReplayQuesVoice() {
    if (!cacheVoicelist.empty())
        Audio()->PlaySoundArray(cacheVoicelist, nullptr);
}

void CkczPanel::SetPlayBtnActive(bool active) {
    Activate(playVideoBtn, active);
}

// --- video

void CkczPanel::SetVideoActive(bool active) {
    if (pelumo::VideoDisplay* display = displayUI.get())
        display->object().set_active(active);
}

bool CkczPanel::EnsureVideoFile(const fs::path& path, const std::string& resPath) {
    if (Manager::VideoFileCurrent(path, resPath))
        return true;
    if (!Manager::WriteVideoFile(path, resPath))
        return false;
    Log::info("视频文件已写入：" + path.string());
    return true;
}

void CkczPanel::TryToPlayVideo(const std::string& vname, const std::string& resPath) {
    SetVideoActive(true);
    SetPlayBtnActive(false);
    vCacheP01 = vname;
    vCacheP02 = resPath;
    // Refuses further presses on the video buttons until this video ends or fails.
    vplayLock = true;
    Activate(RecordBtn, false);
    Activate(playAgainBtn, false);

    auto self = SelfRef(this);
    // The listener is attached before the file is opened, because playback starts from the
    // first-frame event and missing it would leave the step waiting.
    curMediaPlayer = m_link.Attach([self](pelumo::VideoPlayer& player, pelumo::VideoEvent event) {
        if (CkczPanel* p = self.get())
            p->OnVideoEvent(player, event);
    });
    if (pelumo::VideoDisplay* display = displayUI.get())
        display->set_player(curMediaPlayer);
    const std::optional<fs::path> path = Manager::VideoCachePath(vname);
    if (path)
        Log::info("temppath:" + path->string());
    // The order matters: the path is tested before it is dereferenced, and the file is written
    // only when there is a player to show it.
    if (!path || !curMediaPlayer || !EnsureVideoFile(*path, resPath)) {
        GoOnWithoutVideo(path ? "视频文件没有准备好" : "视频文件名不对");
        return;
    }
    // Set before open, because OnVideoEvent drops events whose path does not match and opening may
    // raise one straight away.
    m_videoPath = path->string();
    curMediaPlayer->open(m_videoPath, false);
}

void CkczPanel::GoOnWithoutVideo(const std::string& why) {
    Log::warn("这一步不播放视频（" + why + "）：" + vCacheP01);
    vplayLock = false;
    // This also clears m_videoPath, so late events from the failed file are ignored.
    StopVideo();
    SetVideoActive(false);
    if (pelumo::Image* image = bgImg.get())
        image->object().set_active(true);
    // Listeners for the video's end are told here too, so they need not tell a failed video from a
    // finished one.
    if (auto end = OnVideoPlayEnd)
        end();
    PlayContentVoice();
}

void CkczPanel::OnVideoEvent(pelumo::VideoPlayer& player, pelumo::VideoEvent event) {
    // The player is shared: only the file this panel opened concerns it.
    if (m_videoPath.empty() || player.path() != m_videoPath)
        return;
    Log::info("Event: " + std::string(pelumo::video_event_name(event)));
    switch (event) {
        case pelumo::VideoEvent::FirstFrameReady:
            Log::info(player.name() + "第一帧加载结束");
            PlayVideo();
            break;
        // The lock opens and the picture returns before the reading, which here ends in
        // OnEndVoice.
        case pelumo::VideoEvent::FinishedPlaying: {
            Log::info(player.name() + "播放结束");
            vplayLock = false;
            if (pelumo::Image* image = bgImg.get())
                image->object().set_active(true);
            if (auto end = OnVideoPlayEnd)
                end();
            auto self = SelfRef(this);
            Audio()->PlaySoundArray(cacheVoicelist, [self] {
                if (CkczPanel* p = self.get())
                    p->OnEndVoice();
            });
            break;
        }
        case pelumo::VideoEvent::ReadyToPlay:
            Log::info("mp:" + player.name() + "readyto play");
            break;
        case pelumo::VideoEvent::Error:
            // Cleared before the fallback, so StopVideo does not call stop on a player that has
            // just failed, and a repeated error does not start the reading twice.
            m_videoPath.clear();
            GoOnWithoutVideo("视频无法播放");
            break;
        default:
            break;
    }
}

void CkczPanel::PlayVideo() {
    if (curMediaPlayer)
        curMediaPlayer->play();
    SetPlayBtnActive(false);
    Activate(playAgainBtn, false);
    // The picture is hidden only here, which OnVideoEvent reaches once the first frame is loaded,
    // so it covers the loading time.
    if (pelumo::Image* image = bgImg.get())
        image->object().set_active(false);
}

void CkczPanel::OnEndVoice() {
    Activate(RecordBtn, true);
    if (cacheTipVoiceList.empty()) {
        Activate(quesBtn, true);
        Activate(playAgainBtn, true);
        return;
    }
    Log::info("准备手势");
    // The hand points at "Record" while the tips play; a step without tips returns above and gets
    // no hand.
    ShowHintHand(RecordBtn.get() ? &RecordBtn.get()->object() : nullptr);
    auto self = SelfRef(this);
    Audio()->PlaySoundArray(cacheTipVoiceList, [self] {
        if (CkczPanel* p = self.get()) {
            Activate(p->quesBtn, true);
            Activate(p->playAgainBtn, true);
        }
    });
}

void CkczPanel::OnClickPlayVideo() {
    if (vplayLock || vCacheP01.empty() || vCacheP02.empty())
        return;
    Log::info("防止提示手出现");
    StopHintHand();
    // Stops a reading or tip still playing, which would otherwise sound over the video.
    Audio()->StopSoundArray(false);
    TryToPlayVideo(vCacheP01, vCacheP02);
}

void CkczPanel::StopVideo() {
    // The player is shared, so it is stopped only while it still holds the file opened here;
    // another user's video keeps running.
    if (curMediaPlayer && !m_videoPath.empty() && curMediaPlayer->path() == m_videoPath)
        curMediaPlayer->stop();
    m_videoPath.clear();
}

void CkczPanel::DetachVideoListener() {
    m_link.Detach();
}

// --- hint hand

void CkczPanel::ShowHintHand(pelumo::SceneObject* at) {
    // The hand belongs to the tutorial panel, so nothing is shown when another panel is on top.
    if (auto* tutorial = dynamic_cast<TutorialPanel*>(UIHelper::GetTopPanel()); tutorial && at)
        tutorial->PlayTipHandAtUIPos(at, kHintDelaySeconds);
}

void CkczPanel::StopHintHand() {
    if (auto* tutorial = dynamic_cast<TutorialPanel*>(UIHelper::GetTopPanel()))
        tutorial->StopPlayTipHand();
}

// --- recording

std::string CkczPanel::GetCurrentRecordFileName() const {
    const auto* launch =
        Manager::ControllerManager::instance()->GetController<Manager::ClassLaunch>();
    // Chapter key "K" and index 2 give "record_K_2". The name follows the current step at each
    // call, so saving and playing back agree only while recordIndex stays the same.
    return "record_" + launch->GetCurrentChapterKey() + "_" + std::to_string(recordIndex);
}

void CkczPanel::OnStartRecord() {
    StopHintHand();
    if (recorder.isRecording())
        return;
    // Neither the reading nor an earlier recording may end up in the new one.
    Audio()->StopSoundArray(false);
    Audio()->TryToStopRecordSound();
    if (playRecordBtn && playRecordBtn->isVisible())
        playRecordBtn->StopVoice();
    if (StopSpine)
        Activate(StopSpine->transform(), true);
    Activate(RecordBtn, false);
    // A missing microphone is only logged; OnFinishRecording deals with an empty clip.
    if (!recorder.HasMicrophone())
        Log::info("没有话筒");
    auto self = SelfRef(this);
    // The clip has room for 99 seconds, but the timer below ends the recording after 20, so the
    // clip length is not the usual limit.
    recorder.StartRecording(
        [self](Tool::AudioRecorder::Clip clip) {
            if (CkczPanel* p = self.get())
                p->OnFinishRecording(clip);
        },
        kMaxClipSeconds);
    // An older timer must go before its key is overwritten, or it could no longer be cancelled and
    // might cut this recording short.
    CancelAutoStop();
    cacheKey = Manager::TimeManager::instance()->AddDelayAction(kAutoStopSeconds, [self] {
        if (CkczPanel* p = self.get()) {
            // The timer has already fired, so its key is forgotten first and EndReord does not try
            // to remove it.
            p->cacheKey = -1;
            p->EndReord();
        }
    });
    // The step counts as finished when recording starts, whether or not a clip is saved later.
    if (auto finished = OnFinishCurrentStep)
        finished();
}

void CkczPanel::OnClickStopRecord(TriggerView*) {
    Log::info("停止录音");
    CancelAutoStop();
    EndReord();
}

void CkczPanel::AutoEndRecord() {
    if (StopSpine)
        Activate(StopSpine->transform(), false);
    Activate(RecordBtn, true);
}

void CkczPanel::EndReord() {
    CancelAutoStop();
    if (StopSpine)
        Activate(StopSpine->transform(), false);
    Activate(RecordBtn, true);
    if (playRecordBtn && playRecordBtn->isVisible())
        playRecordBtn->StopVoice();
    // Ended last because the finish callback may start playback, which the StopVoice call above
    // would cut off if it came afterwards.
    recorder.EndRecording(false);
}

void CkczPanel::DiscardRecording() {
    CancelAutoStop();
    if (recorder.isRecording())
        recorder.EndRecording(true);
}

void CkczPanel::CancelAutoStop() {
    // A key of -1 means no timer is pending. The key is reset even when the time manager is
    // already gone.
    if (cacheKey >= 0)
        if (Manager::TimeManager* time = Manager::TimeManager::existing())
            time->RemoveDelayAction(cacheKey);
    cacheKey = -1;
}

void CkczPanel::OnFinishRecording(const Tool::AudioRecorder::Clip& clip) {
    const std::string name = GetCurrentRecordFileName();
    // An empty clip ends the test before it is dereferenced; it is handled just like a failed
    // save.
    if (!clip || !Tool::SavWav::Save(name, *clip)) {
        // Nothing new was kept: an older recording of this step stays as it was, to be heard
        // only when asked for, never as if it were this one.
        Log::warn("这次录音没有保存：" + name);
        if (playRecordBtn) {
            if (Audio()->CheckRecordSound(name)) {
                playRecordBtn->StopVoice();
                playRecordBtn->Show();
            } else {
                playRecordBtn->Hide();
            }
        }
        return;
    }
    OnPlaySaveRecord();
}

void CkczPanel::OnPlaySaveRecord() {
    if (playRecordBtn)
        playRecordBtn->PlayVoice();
    auto self = SelfRef(this);
    // The button and the sound are started separately, so the sound's end callback has to stop the
    // button as well.
    Audio()->PlaySaveRecordSound(GetCurrentRecordFileName(), [self](const std::string&) {
        if (CkczPanel* p = self.get(); p && p->playRecordBtn)
            p->playRecordBtn->StopVoice();
    });
}

}  // namespace Hotfix::UI
