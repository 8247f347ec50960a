// The video kind with an explanation, on the fifth chapter of class 1003 (two steps, each a video
// with its explanation, the first short, the second long enough to scroll): the video plays in
// place of narration and finishes the step; the voice button is locked while it plays and replays
// it afterwards; the 80-character rule and the fixed scroll time; a stalling video is restarted a
// few times and then counts as played; a step without a video finishes after its explanation.
#include "../video_chapter.h"
#include "engine/media/scroll_rect_auto_scroll.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_controller.h"
#include "logic/study/chapters/cyjxplus/cyjx_plus_panel.h"

namespace study_test {
namespace {

using Hotfix::Manager::CyjxPlusController;
using Hotfix::UI::CyjxPlusPanel;
using pelumo::VideoEvent;
using pelumo::VideoPlayer;

constexpr int kClass = 1003;

class CyjxPlus : public VideoChapterFixture {
protected:
    CyjxPlusController& plus = *ControllerManager::instance()->GetController<CyjxPlusController>();

    CyjxPlusPanel* Panel() const { return plus.GetPanel(); }
    void StartChapter(int step = 0) {
        OpenFifthChapter(
            kClass, [&] { return Panel() && Active(Panel()->ContentPart.get()); }, step);
    }
    bool PicShown() const { return Panel()->Pic && Panel()->Pic->object().active_in_hierarchy(); }
    bool VideoShown() const {
        return Panel()->displayUI && Panel()->displayUI->object().active_in_hierarchy();
    }
    bool VoiceButtonPlaying() const {
        // A playing voice button hides its button and shows its animation.
        return Panel()->VoiceBtn && !Panel()->VoiceBtn->voiceBtn()->object().active_self();
    }
    void UntilPlaying() {
        ASSERT_TRUE(RunUntil([&] { return Player()->is_playing(); }, 1000))
            << "the video did not start";
    }
    void UntilFinished() {
        ASSERT_TRUE(
            RunUntil([&] { return plus.studyFlag == CyjxPlusController::kFinished; }, 3000));
    }
    Hotfix::Data::CyjxPlusData Step(const std::string& video, const std::string& explain) {
        Hotfix::Data::CyjxPlusData d;
        d.Pic = "1003_5_2";
        d.Video = video;
        d.Explain = explain;
        return d;
    }
};

TEST_F(CyjxPlus, TheVideoPlaysInsteadOfNarrationAndTheVoiceButtonReplaysItOnlyAfterwards) {
    StartChapter();
    EXPECT_EQ(Panel()->Pic->sprite_name(), "1003_5_1");
    EXPECT_TRUE(VideoShown());
    EXPECT_TRUE(Panel()->videoplayinglock);
    EXPECT_TRUE(VoiceButtonPlaying());
    EXPECT_FALSE(Panel()->ExplainScrolls());
    EXPECT_TRUE(log->contains("temppath:"));
    UntilPlaying();
    EXPECT_TRUE(log->contains("第一帧加载结束"));
    EXPECT_FALSE(PicShown());
    Seconds(1);
    const double before = Player()->time();
    ASSERT_GT(before, 0.5);
    // Locked while it plays: nothing restarts.
    Panel()->VoiceBtn->voiceBtn()->on_click.invoke();
    Panel()->ClickVoice();
    EXPECT_TRUE(log->contains("视频被锁住了"));
    EXPECT_TRUE(Player()->is_playing());
    EXPECT_GE(Player()->time(), before);
    EXPECT_EQ(plus.studyFlag, CyjxPlusController::kPlaying);

    UntilFinished();
    EXPECT_TRUE(log->contains("VideoPlayer播放结束"));
    EXPECT_FALSE(Panel()->videoplayinglock);
    EXPECT_TRUE(PicShown());
    EXPECT_FALSE(VideoShown());
    EXPECT_FALSE(VoiceButtonPlaying());
    // Afterwards the voice button plays the video again from its start.
    Panel()->ClickVoice();
    EXPECT_TRUE(Panel()->videoplayinglock);
    EXPECT_TRUE(VoiceButtonPlaying());
    UntilPlaying();
    EXPECT_LT(Player()->time(), 0.2);
    EXPECT_FALSE(Panel()->ExplainScrolls());
    EXPECT_EQ(Player()->listener_count(), 1u) << "a replay added a second listener";
}

TEST_F(CyjxPlus, ExplanationsScrollPastEightyCharactersOverFifteenSeconds) {
    StartChapter(1);
    EXPECT_TRUE(Panel()->ExplainScrolls()) << "the sample's long explanation";
    EXPECT_FLOAT_EQ(Panel()->ScrollSeconds(), 15.0f);
    const std::string red = "<#ed1c24>红</color>";
    const struct {
        std::string text;
        bool scrolls;
    } cases[] = {
        {std::string(80, 'a'), false},
        {std::string(81, 'a'), true},
        // Colour tags do not count: 79 characters and one red one make 80.
        {red + std::string(79, 'a'), false},
        {red + std::string(80, 'a'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Panel()->SetExplain(c.text);
        EXPECT_EQ(Panel()->ExplainScrolls(), c.scrolls);
    }
}

TEST_F(CyjxPlus, AStallingVideoIsRestartedAFewTimesThenCountsAsPlayed) {
    StartChapter();
    UntilPlaying();
    for (int stall = 1; stall <= CyjxPlusPanel::kStallRestarts; ++stall) {
        Panel()->OnVideoEvent(*Player(), VideoEvent::Stalled);
        EXPECT_TRUE(Player()->is_playing()) << stall;
        EXPECT_TRUE(Panel()->videoplayinglock) << stall;
        EXPECT_EQ(plus.studyFlag, CyjxPlusController::kPlaying) << stall;
    }
    EXPECT_TRUE(log->contains("尝试继续播放"));
    Panel()->OnVideoEvent(*Player(), VideoEvent::Stalled);
    EXPECT_EQ(plus.studyFlag, CyjxPlusController::kFinished);
    EXPECT_FALSE(Player()->is_playing());
    EXPECT_FALSE(Panel()->videoplayinglock);
    EXPECT_TRUE(PicShown());
    EXPECT_TRUE(log->contains("当作播放结束"));
    // A new video has its own count.
    Panel()->ClickVoice();
    UntilPlaying();
    Panel()->OnVideoEvent(*Player(), VideoEvent::Stalled);
    EXPECT_TRUE(Player()->is_playing());
    EXPECT_EQ(Panel()->stallCount, 1);
}

TEST_F(CyjxPlus, AStepWithoutAVideoFinishesOnceItsExplanationHasBeenShown) {
    StartChapter();
    const std::string longText(120, 'a');
    const struct {
        const char* video;
        std::string explain;
        double seconds;
    } cases[] = {
        {"", "短短的讲解", CyjxPlusController::kNoVideoPause},
        {"1003_5_missing", "短短的讲解", CyjxPlusController::kNoVideoPause},
        {"", longText, 1.0 + 15.0 + CyjxPlusController::kNoVideoPause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " " + std::to_string(c.seconds));
        plus.UpdateStudyFlag(CyjxPlusController::kPlaying);
        plus.ShowContent(Step(c.video, c.explain));
        EXPECT_FALSE(Panel()->videoplayinglock);
        EXPECT_FALSE(VideoShown());
        EXPECT_TRUE(PicShown());
        EXPECT_FALSE(Player()->is_playing());
        Seconds(c.seconds - 0.2);
        EXPECT_EQ(plus.studyFlag, CyjxPlusController::kPlaying);
        // The voice button has no video to play: it shows the explanation again.
        Panel()->ClickVoice();
        EXPECT_FALSE(Panel()->videoplayinglock);
        Seconds(0.4);
        EXPECT_EQ(plus.studyFlag, CyjxPlusController::kFinished);
    }
}

TEST_F(CyjxPlus, MovingOnStopsTheVideoAndLeavingTakesThePanelsListenerOff) {
    StartChapter();
    UntilPlaying();
    Panel()->OnClickForward();
    EXPECT_EQ(plus.fastContinueCount, 1);
    EXPECT_EQ(Panel()->Pic->sprite_name(), "1003_5_2");
    UntilPlaying();
    EXPECT_EQ(Player()->listener_count(), 1u);
    Panel()->OnClickForward();  // the last step: the end part
    ASSERT_TRUE(Active(Panel()->EndPart.get()));
    EXPECT_FALSE(Player()->is_playing());
    EXPECT_EQ(Chapters(kClass)[kFifth].StarNum, 1);
    Panel()->ClickRetrunBtn();
    ASSERT_TRUE(RunUntil([&] { return ListShown(); }));
    EXPECT_EQ(Player()->listener_count(), 0u);
}

}  // namespace
}  // namespace study_test
