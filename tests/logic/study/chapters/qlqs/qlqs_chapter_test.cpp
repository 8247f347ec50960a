// The guided-reading chapter of class 1001 on the simulated clock: the start sound, the cover with
// the class's narration, a page read with its characters lit in time, the extras once a page has
// been read ("T1" at its position), the long page scrolling, two quick forward taps turning one
// page and counting one skip, subtitles that belong to another page, and the turn going on
// without its animation when the screen cannot be captured.
#include "../../study_fixture.h"
#include "engine/ui/scroll_area.h"
#include "logic/study/chapters/qlqs/qlqs_controller.h"

namespace study_test {
namespace {

namespace StudyStatus = Hotfix::Data::StudyStatus;

// The class seen before, its guided reading open and not read yet.
constexpr const char* kReadingOpen = R"([{"ChType":1,"StarNum":0,"Status":1,"StepIndex":0},
    {"ChType":4,"StarNum":0,"Status":0,"StepIndex":0},
    {"ChType":7,"StarNum":0,"Status":0,"StepIndex":0},
    {"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}])";

class Reading : public StudyFixture {
protected:
    QlqsPanel* Panel() const { return Qlqs(); }
    void StartReading() {
        Records(StudyStatus::Started, kReadingOpen);
        Open();
        ASSERT_TRUE(ListShown());
        launch.OnPlayerClickChapter(kReadingChapter);
        ASSERT_TRUE(RunUntil([&] { return Panel() && Active(Panel()->ContentPart.get()); }))
            << "the first page never came";
    }
    std::string ShownText() const {
        const auto& view = qlqs.contentView;
        return view && view->curUserText ? view->curUserText->text() : "";
    }
    void UntilRead() {
        ASSERT_TRUE(RunUntil([&] { return qlqs.contentView && !qlqs.contentView->repeatLock; }));
    }
};

TEST_F(Reading, StartSoundThenTheCoverWithItsNarrationThenTheFirstPage) {
    Records(StudyStatus::Started, kReadingOpen);
    Open();
    launch.OnPlayerClickChapter(kReadingChapter);
    ASSERT_TRUE(RunUntil([&] { return Panel() && Active(Panel()->StartPart.get()); }));
    ASSERT_TRUE(RunUntil([&] { return Active(Panel()->CoverPart.get()); }));
    EXPECT_TRUE(log->contains("sound end"));
    EXPECT_EQ(Panel()->coverTitle->text(), "《静夜思》");
    EXPECT_EQ(Panel()->coverCharCount->text(), "李白 · 唐 · 思乡的月光");
    EXPECT_EQ(Panel()->coverPic->sprite_name(), "Cover_1001");
    EXPECT_FALSE(Active(Panel()->ContentPart.get()));
    ASSERT_TRUE(RunUntil([&] { return Active(Panel()->ContentPart.get()); }));
    EXPECT_FALSE(Active(Panel()->CoverPart.get()));
    EXPECT_EQ(qlqs.contentView->indexText->text(), "1/3");
    EXPECT_EQ(qlqs.contentView->ContentTitle->text(), "静夜思");
}

TEST_F(Reading, APageIsLitInTimeThenItsExtraAndTheHintHand) {
    StartReading();
    EXPECT_TRUE(qlqs.contentView->singleText->active_self());
    EXPECT_FALSE(qlqs.contentView->scrollTxt->active_self());
    ASSERT_FALSE(qlqs.contentView->curSubs.empty()) << "the page's subtitles were read";
    // Characters turn red one after another, never a punctuation mark.
    std::set<int> lit;
    ASSERT_TRUE(RunUntil([&] {
        if (qlqs.contentView->curIndex >= 0)
            lit.insert(qlqs.contentView->curIndex);
        return !qlqs.contentView->repeatLock;
    }));
    EXPECT_EQ(lit.size(), 20u) << "every character of the four lines";
    EXPECT_EQ(ShownText().find("<#ed1c24>"), std::string::npos) << "plain text once read";
    // "T1" with "120_-40".
    EXPECT_TRUE(qlqs.contentView->extraVoicePos->active_self());
    EXPECT_EQ(qlqs.contentView->extraVoicePos->rect().anchored_position(), pelumo::Vec2(120, -40));
    EXPECT_EQ(qlqs.contentView->extraVoicePath, "1001_1_ex_voice");
    EXPECT_TRUE(log->contains("准备手势"));
    EXPECT_EQ(qlqs.studyFlag, QlqsController::kFinished);
}

TEST_F(Reading, TwoQuickForwardTapsTurnOnePageAndCountOneSkip) {
    StartReading();
    Seconds(1.0);  // still reading: the first tap is a skip
    ASSERT_EQ(qlqs.studyFlag, QlqsController::kPlaying);
    Panel()->OnClickForward();
    Panel()->OnClickForward();
    EXPECT_TRUE(log->contains("防止快速点击，锁住"));
    EXPECT_EQ(qlqs.fastContinueCount, 1) << "the ignored tap is no skip";
    // Without a screen to capture the turn goes on without its animation.
    ASSERT_TRUE(RunUntil([&] { return !qlqs.AniLock; }));
    EXPECT_TRUE(log->contains("ex:"));
    EXPECT_EQ(qlqs.curChapterIndex, 1);
    EXPECT_EQ(qlqs.contentView->indexText->text(), "2/3");
    EXPECT_EQ(qlqs.contentView->ContentTitle->text(), "作者简介");
    // The long page scrolls with its narration.
    EXPECT_TRUE(qlqs.contentView->scrollTxt->active_self());
    auto* area = qlqs.contentView->scrollTxt->get_component<pelumo::ScrollArea>();
    ASSERT_NE(area, nullptr);
    const float top = area->vertical_normalized_position();
    Seconds(6.0);
    EXPECT_LT(area->vertical_normalized_position(), top - 0.05f);
    UntilRead();
    EXPECT_TRUE(qlqs.contentView->extraWordsTf->active_self()) << "T2: the word";
    EXPECT_EQ(qlqs.contentView->wordsText->text(), "明月");
}

TEST_F(Reading, SubtitlesOfAnotherPageLeaveThePageWithoutHighlight) {
    StartReading();
    UntilRead();
    Hotfix::Data::QlqsChData page;
    page.Index = 1;
    page.StrContent = "床前明月光，\n疑是地上霜。";
    page.Srt = "1001_1_p3_srt";
    qlqs.UpdateContentView(&page);
    EXPECT_TRUE(log->contains("字幕跟本页文字不匹配，本页不显示红字：1001_1_p3_srt"));
    EXPECT_TRUE(qlqs.contentView->curSubs.empty());
    page.Srt = "NoSuchSubtitles";
    qlqs.UpdateContentView(&page);
    EXPECT_TRUE(log->contains("NoSuchSubtitles"));
    qlqs.UpdateContentView(nullptr);
    EXPECT_TRUE(log->contains("不合理的异常数据，提示使用"));
}

}  // namespace
}  // namespace study_test
