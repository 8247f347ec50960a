// The video kind framed by two pictures, on the fifth chapter of class 1004 (two steps, each
// picture and narration A, a video the child starts, picture and narration B): the video waits
// for "Play" even when the player reports it ready or is started by someone else; narration B
// and the finished step follow the video; a step without its video goes on to picture and
// narration B; the panel keeps its own listener on the shared player; the end part stops a
// video that still plays.
#include "../video_chapter.h"
#include "logic/study/chapters/rshz/rshz_controller.h"
#include "logic/study/chapters/rshz/rshz_panel.h"

namespace study_test {
namespace {

namespace StudyStatus = Hotfix::Data::StudyStatus;
using Hotfix::Manager::RSHZController;
using Hotfix::UI::RshzPanel;
using pelumo::VideoEvent;
using pelumo::VideoPlayer;

constexpr int kClass = 1004;
constexpr int kChapter = 4;  // "1004_5"

class Rshz : public VideoChapterFixture {
protected:
    RSHZController& rshz = *ControllerManager::instance()->GetController<RSHZController>();

    RshzPanel* Panel() const { return rshz.GetMainPanel<RshzPanel>(); }
    bool On(const char* path) const {
        const pelumo::SceneObject* o = Panel() ? Panel()->FindObject(path) : nullptr;
        return o && o->active_in_hierarchy();
    }
    std::string PicSprite() const {
        const pelumo::Image* pic = Panel() ? Panel()->bgImg.get() : nullptr;
        return pic ? pic->sprite_name() : "";
    }

    void StartChapter(int step = 0) {
        OpenFifthChapter(
            kClass, [&] { return Panel() && Active(Panel()->ContentPart.get()); }, step);
    }
    // Runs until narration A has ended and the child is asked to tap "Play".
    void UntilAskedToPlay() {
        ASSERT_TRUE(RunUntil([&] { return On("Content/Play"); }, 3000)) << "\"Play\" never showed";
    }
    void TapPlay() {
        ASSERT_TRUE(On("Content/Play"));
        Panel()->playBtn->on_click.invoke();
    }
    void UntilStepFinished() {
        ASSERT_TRUE(RunUntil([&] { return rshz.studyFlag == RSHZController::kFinished; }, 5000));
    }
};

TEST_F(Rshz, TheVideoWaitsForPlayThenPictureAndNarrationBFinishTheStep) {
    StartChapter();
    EXPECT_EQ(PicSprite(), "1004_5_1a");
    EXPECT_FALSE(On("Content/Video"));
    EXPECT_FALSE(On("Content/Play"));
    EXPECT_TRUE(Panel()->testlock);
    EXPECT_TRUE(log->contains("本地没有，拷贝文件"));
    EXPECT_TRUE(fs::exists(temp / "cache" / "1004_1004_5_1_video"));

    UntilAskedToPlay();
    EXPECT_TRUE(log->contains("等待播放视频"));
    EXPECT_TRUE(On("Content/Video"));
    EXPECT_EQ(rshz.studyFlag, RSHZController::kPlaying);
    // Ready, and showing its first picture, but held until the child taps.
    ASSERT_TRUE(RunUntil([&] { return Player()->is_prepared(); }, 500));
    Seconds(1.5);
    EXPECT_FALSE(Player()->is_playing());
    EXPECT_EQ(Player()->time(), 0.0);

    TapPlay();
    EXPECT_TRUE(Player()->is_playing());
    EXPECT_FALSE(On("Content/Play"));
    EXPECT_FALSE(On("Content/Pic"));
    ASSERT_TRUE(RunUntil([&] { return log->contains("VideoPlayer播放结束"); }, 2000));
    EXPECT_TRUE(log->contains("这里我也停了"));
    EXPECT_EQ(Player()->state(), VideoPlayer::State::Closed);
    EXPECT_EQ(Player()->listener_count(), 0u) << "the panel left its listener on the player";
    EXPECT_FALSE(On("Content/Video"));
    EXPECT_TRUE(On("Content/Pic"));
    EXPECT_EQ(PicSprite(), "1004_5_1b");
    EXPECT_EQ(rshz.studyFlag, RSHZController::kPlaying) << "finished before narration B";
    UntilStepFinished();
    EXPECT_TRUE(log->contains("准备进行下一段，自动"));
    EXPECT_FALSE(rshz.IsChapterEnd());
}

TEST_F(Rshz, NothingStartsTheVideoBeforePlay) {
    StartChapter();
    ASSERT_TRUE(RunUntil([&] { return Player()->is_prepared(); }, 500));
    // Whatever reports it ready or starts it, the waiting video is held at its start: while
    // narration A plays and while "Play" is shown.
    Player()->play();
    EXPECT_FALSE(Player()->is_playing());
    EXPECT_TRUE(log->contains("尝试关"));
    Panel()->OnVideoEvent(*Player(), VideoEvent::ReadyToPlay);
    EXPECT_FALSE(Player()->is_playing());
    UntilAskedToPlay();
    Player()->play();
    Seconds(1);
    EXPECT_FALSE(Player()->is_playing());
    EXPECT_EQ(Player()->time(), 0.0);
    EXPECT_TRUE(On("Content/Play"));
    TapPlay();
    Seconds(0.5);
    EXPECT_TRUE(Player()->is_playing());
    EXPECT_GT(Player()->time(), 0.3);
}

TEST_F(Rshz, AStepWithoutItsVideoGoesOnToPictureAndNarrationB) {
    StartChapter();
    UntilAskedToPlay();
    for (const char* video : {"1004_5_no_such_video", "", "../../escape"}) {
        SCOPED_TRACE(video);
        Hotfix::Data::RshzChData step;
        step.PicA = "1004_5_2a";
        step.PicB = "1004_5_2b";
        step.VoiceA = "1004_5_2a_voice";
        step.VoiceB = "1004_5_2b_voice";
        step.VideoPath = video;
        rshz.UpdateStudyFlag(RSHZController::kPlaying);
        rshz.ShowContent(step);
        EXPECT_FALSE(On("Content/Play"));
        ASSERT_TRUE(RunUntil([&] { return PicSprite() == "1004_5_2b"; }, 3000))
            << "picture B never came";
        EXPECT_FALSE(On("Content/Play"));
        EXPECT_FALSE(On("Content/Video"));
        EXPECT_TRUE(log->contains("视频没有准备好，直接进行下一段"));
        UntilStepFinished();
        EXPECT_FALSE(Player()->is_playing());
    }
    EXPECT_FALSE(fs::exists(temp / "escape"));
    EXPECT_FALSE(fs::exists(temp / "cache" / "1004_"));
}

TEST_F(Rshz, ThePanelKeepsItsOwnListenerOnTheSharedPlayer) {
    // Another panel's listener stays on the player and is never taken for this panel's.
    int foreign = 0;
    const auto other = Player()->add_listener([&foreign](VideoPlayer&, VideoEvent) { ++foreign; });
    StartChapter();
    EXPECT_EQ(Player()->listener_count(), 2u);
    UntilAskedToPlay();
    EXPECT_GT(foreign, 0);
    // Leaving takes off this panel's listener only; coming back attaches a fresh one that the
    // new panel answers.
    Panel()->ClickRetrunBtn();
    ASSERT_TRUE(RunUntil([&] { return ListShown(); }));
    EXPECT_EQ(Player()->listener_count(), 1u);
    EXPECT_EQ(rshz.GetMainPanel<RshzPanel>(), nullptr);
    launch.OnPlayerClickChapter(kChapter);
    ASSERT_TRUE(RunUntil([&] { return Panel() && Active(Panel()->ContentPart.get()); }));
    EXPECT_EQ(Player()->listener_count(), 2u);
    UntilAskedToPlay();
    TapPlay();
    ASSERT_TRUE(RunUntil([&] { return PicSprite() == "1004_5_1b"; }, 2000));
    EXPECT_EQ(Player()->listener_count(), 1u);
    Player()->remove_listener(other);
}

TEST_F(Rshz, SkippedStepsLowerTheStarsAndTheEndPartStopsAPlayingVideo) {
    StartChapter();
    UntilAskedToPlay();
    TapPlay();
    Panel()->OnClickForward();  // skipped while the video played
    EXPECT_EQ(rshz.fastContinueCount, 1);
    EXPECT_EQ(rshz.curChapterIndex, 1);
    EXPECT_EQ(PicSprite(), "1004_5_2a");
    UntilAskedToPlay();
    TapPlay();
    Seconds(0.5);
    ASSERT_TRUE(Player()->is_playing());
    Panel()->OnClickForward();  // the last step: the end part
    ASSERT_TRUE(Active(Panel()->EndPart.get()));
    EXPECT_FALSE(Player()->is_playing());
    Seconds(2);
    EXPECT_FALSE(log->contains("VideoPlayer播放结束"));
    EXPECT_NE(PicSprite(), "1004_5_2b") << "picture and narration B came over the end part";
    EXPECT_TRUE(Active(Panel()->EndPart.get()));
    EXPECT_EQ(Chapters(kClass)[kChapter].StarNum, 1);
}

}  // namespace
}  // namespace study_test
