// The chapter framework through the questions chapter of class 1001 (a picture question, a text
// question and a mind map of three sub-questions): the start part and its sound, resuming at the
// stored step, the arrows, the star rules, the end part's countdown and moving on, leaving during
// the countdown, chapters whose data cannot be used, and the questions themselves: answers, the
// explanation, the answer-length rule, the voice guards and the mind map's flights.
#include "study_fixture.h"

#include "logic/study/chapters/jylj/jylj_controller.h"

namespace study_test {
namespace {

namespace StudyStatus = Hotfix::Data::StudyStatus;
using Hotfix::Data::ZsyxData;

// The guided reading done, the questions chapter open at step %d.
constexpr const char* kFresh = R"([{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},
    {"ChType":4,"StarNum":0,"Status":1,"StepIndex":%d},
    {"ChType":7,"StarNum":0,"Status":0,"StepIndex":0},
    {"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}])";
// A zero-based position that serves the records in Chapters(), launch.chapterResRefs and
// OnPlayerClickChapter alike; it is not the ChType written in those records.
constexpr int Q = kQuestionsChapter;

// Two indexes share one name in these tests: zsyx.curChapterIndex is the step inside the running
// chapter, while launch.curChapterIndex is the chapter inside the class. The helpers use ASSERT
// macros, which leave only the helper itself, so a test runs on after a failed StartAt or Tap.
class Chapter : public StudyFixture {
protected:
    // Class 1001 open on its list with the questions chapter at `step`, then that chapter chosen.
    void StartAt(int step) {
        // kFresh fills a little under half of this buffer. snprintf cuts longer text silently,
        // which would leave the records as broken JSON, so the buffer has to grow with the
        // template.
        char chapters[512];
        std::snprintf(chapters, sizeof chapters, kFresh, step);
        Records(StudyStatus::Started, chapters);
        Open();
        ASSERT_TRUE(ListShown());
        launch.OnPlayerClickChapter(Q);
        UntilContent();
    }
    // Presses a button by its path below the panel. The click event is invoked directly and not
    // through a pointer hit, so the visibility check stands in for what a player could really
    // reach; without it a test could press a hidden button.
    void Tap(const std::string& path) {
        pelumo::SceneObject* o = Zsyx() ? Zsyx()->FindObject(path) : nullptr;
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->active_in_hierarchy()) << path << " is hidden";
        o->get_component<pelumo::Button>()->on_click.invoke();
    }
    // Calls the panel's handler directly, so it neither needs the forward arrow to be visible nor
    // proves that it is. Zsyx() must not be null here.
    void Forward() { Zsyx()->OnClickForward(); }
    bool AtEnd() const { return Zsyx() && Active(Zsyx()->EndPart.get()); }
    // Runs until the automatic voices of the step are over.
    void UntilVoicesEnd() {
        // The wait looks at the lock alone. The first sequence of a step can run with the lock
        // off, in which case this condition already holds; after ClickQeustionVoice it holds only
        // once the replay has ended.
        ASSERT_TRUE(RunUntil([&] { return Zsyx() && !Zsyx()->autovoiceplayLock; }, 5000));
    }
    // Names the first marker child that is shown, tried in the order normal, right, wrong, or
    // gives an empty string when none is. A "normal" left visible beside another marker is
    // therefore reported as "normal", and a test expecting "right" or "wrong" fails.
    std::string Marker(const std::string& answer) const {
        for (const char* m : {"normal", "right", "wrong"})
            if (Shown(answer + "/" + m))
                return m;
        return "";
    }
};

TEST_F(Chapter, TheStartSoundPlaysBeforeTheContentAndTheChapterResumesAtItsStep) {
    // The steps of StartAt are repeated by hand because StartAt returns only when the content is
    // up, too late to see the start part.
    char chapters[512];
    std::snprintf(chapters, sizeof chapters, kFresh, 0);
    Records(StudyStatus::Started, chapters);
    Open();
    launch.OnPlayerClickChapter(Q);
    ASSERT_TRUE(RunUntil([&] { return Zsyx() && Active(Zsyx()->StartPart.get()); }));
    EXPECT_FALSE(Active(Zsyx()->ContentPart.get()));
    EXPECT_TRUE(RunUntil([&] { return log->contains("3004"); }));
    UntilContent();
    EXPECT_EQ(zsyx.curChapterIndex, 0);

    // Pairs of stored step and expected step. The chapter has steps 0 to 2, so 2 and 1 are resumed
    // as they are, while 3 and 9 lie past the end and fall back to 0.
    for (const auto& [stored, want] :
         {std::pair{2, 2}, std::pair{1, 1}, std::pair{3, 0}, std::pair{9, 0}}) {
        SCOPED_TRACE(stored);
        // Closes the chapter of the round before, so that each stored step is read by a fresh
        // entry.
        launch.Clear();
        StartAt(stored);
        EXPECT_EQ(zsyx.curChapterIndex, want);
        // The record has to agree with the step really shown: a stored 9 is replaced by 0 and does
        // not stay behind for the next visit.
        EXPECT_EQ(Chapters()[Q].StepIndex, want);
        if (stored >= 3) {
            EXPECT_TRUE(log->contains("从第一步开始"));
        }
    }
}

TEST_F(Chapter, TheBackArrowIsHiddenOnStepZeroAndForwardOnTheLastStepEndsTheChapter) {
    StartAt(0);
    // Looks the button up through the panel on each call, so the checks below see its state after
    // every move.
    auto back = [&] { return Active(&Zsyx()->backbtn->object()); };
    EXPECT_FALSE(back());
    EXPECT_TRUE(Active(&Zsyx()->forwardbtn->object()));
    Forward();
    EXPECT_EQ(zsyx.curChapterIndex, 1);
    EXPECT_TRUE(back());
    Zsyx()->OnClickBack();
    EXPECT_EQ(zsyx.curChapterIndex, 0);
    EXPECT_FALSE(back());
    // The 1 comes from the first Forward, which left step 0 before it was finished. Returning
    // neither takes that back nor adds to it.
    EXPECT_EQ(zsyx.fastContinueCount, 1) << "going back changes no count";
    Forward();
    Forward();
    EXPECT_EQ(zsyx.curChapterIndex, 2);
    Forward();
    EXPECT_TRUE(AtEnd());
    // The end part belongs to no step, so both arrows are gone, although the back arrow was
    // visible on the last step.
    EXPECT_FALSE(back());
    EXPECT_FALSE(Active(&Zsyx()->forwardbtn->object()));
}

TEST_F(Chapter, StarsFollowSkippedStepsAndWrongAnswers) {
    struct Case {
        const char* what;
        int skipped;  // steps skipped with forward before their voices ended
        int wrong;    // wrong answers counted
        int stars;
    };
    // In these cases a single skip or a single wrong answer costs one star of three, and a count
    // equal to the three steps leaves one star. One skip gives 3 - 1 = 2, and three wrong answers
    // in three steps give 1.
    for (const Case c : {Case{"every step skipped", 3, 0, 1}, Case{"one skipped", 1, 0, 2},
                         Case{"none skipped", 0, 0, 3}, Case{"one wrong answer", 0, 1, 2},
                         Case{"as many wrong answers as steps", 0, 3, 1}}) {
        SCOPED_TRACE(c.what);
        StartAt(0);
        for (int step = 0; step < 3; ++step) {
            // Only the first c.skipped steps are left unfinished. With skipped = 1, step 0 counts
            // as skipped when Forward is called, while steps 1 and 2 are marked finished first and
            // do not.
            if (step >= c.skipped)
                zsyx.FinishCurrentStep();
            // The count is set directly, without answering questions, and must be in place before
            // the last Forward, because that call opens the end part with the stars checked below.
            if (step == 2)
                zsyx.WrongAnswerCount = c.wrong;
            Forward();
        }
        ASSERT_TRUE(AtEnd());
        EXPECT_EQ(Chapters()[Q].StarNum, c.stars);
        EXPECT_EQ(Chapters()[Q].Status, 2);
        EXPECT_EQ(Chapters()[Q + 1].Status, 1) << "the next chapter is unlocked";
        launch.Clear();
        // Wipes stars, status and step but keeps each ChType, so that no result of one case is
        // carried into the next.
        for (auto& ch : Chapters()) ch = {ch.ChType, 0, 0, 0};
    }
}

TEST_F(Chapter, TheEndPartCountsDownThenTheNextChapterStartsBehindTheCurtain) {
    StartAt(2);
    Forward();
    ASSERT_TRUE(AtEnd());
    // The curtain may have closed before this point, so the test compares against a baseline and
    // not against a fixed number.
    const int closes = curtain->closes;
    pelumo::Text* text = Zsyx()->countdownText.get();
    ASSERT_NE(text, nullptr);
    // The waits add up to 1.01, 2.01 and 3.11 seconds. Each ends just past a whole second, so the
    // tick has surely happened: the text shows 2, then 1, and the third tick ends the chapter.
    Seconds(1.01);
    EXPECT_EQ(text->text(), "2秒后进入下一节");
    Seconds(1.0);
    EXPECT_EQ(text->text(), "1秒后进入下一节");
    Seconds(1.1);
    EXPECT_TRUE(log->contains("AUTOEND"));
    EXPECT_EQ(curtain->closes, closes + 1);
    EXPECT_FALSE(zsyx.IsRunning());
    // The next chapter, the narrated pictures, starts.
    auto& next = *ControllerManager::instance()->GetController<Hotfix::Manager::JyljController>();
    EXPECT_TRUE(next.IsRunning());
    EXPECT_EQ(launch.curChapterIndex, Q + 1);
    // This includes the chapter just finished, which was entered at step 2: a completed chapter
    // starts from its first step when it is chosen again.
    for (const auto& ch : Chapters()) EXPECT_EQ(ch.StepIndex, 0);
    EXPECT_FALSE(ListShown());
}

TEST_F(Chapter, LeavingDuringTheCountdownCancelsIt) {
    StartAt(2);
    Forward();
    ASSERT_TRUE(AtEnd());
    const int closes = curtain->closes;
    Tap("Return");
    EXPECT_TRUE(ListShown());
    // Longer than the whole three-second countdown, so a timer that survived the return would have
    // fired by now.
    Seconds(4);
    EXPECT_FALSE(log->contains("AUTOEND"));
    EXPECT_EQ(curtain->closes, closes) << "no second ending behind the list";
    EXPECT_EQ(launch.curChapterIndex, Q);
    EXPECT_TRUE(ListShown());
}

TEST_F(Chapter, LeavingByReturnKeepsTheStepForTheNextVisit) {
    StartAt(0);
    Forward();
    Forward();
    Tap("Return");
    EXPECT_TRUE(ListShown());
    // The step is already in the record once the list is shown, and the second visit reads it from
    // there.
    EXPECT_EQ(Chapters()[Q].StepIndex, 2);
    launch.OnPlayerClickChapter(Q);
    UntilContent();
    EXPECT_EQ(zsyx.curChapterIndex, 2);
}

TEST_F(Chapter, AChapterWhoseDataDoesNotLoadGoesBackToTheListWithAMessage) {
    Records(StudyStatus::Started);
    Open();
    // Works on a copy, so the class keeps its valid reference and only this start gets an address
    // that cannot be loaded.
    Hotfix::Data::ClassResContainer broken = launch.chapterResRefs[Q];
    broken.Ch_JsonData = pelumo::AssetReference{"NoSuchSteps", "text"};
    launch.StartChapter(broken);
    ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
    EXPECT_TRUE(log->contains("没有章节信息数据"));
    // Compares the whole list, so a second message for the same failure would also fail the test.
    EXPECT_EQ(messages, std::vector<std::string>{ClassLaunch::kChapterFailed});
    EXPECT_TRUE(ListShown());
    EXPECT_FALSE(zsyx.IsRunning());
}

TEST_F(Chapter, ALateLoadOfAChapterLeftMeanwhileEntersNothing) {
    Records(StudyStatus::Started);
    Open();
    launch.StartChapter(launch.chapterResRefs[Q]);
    Frames(1);  // its assets are still loading
    launch.Clear();
    // Gives the pending load time to complete. Its callback must notice that the chapter was left,
    // or it would open a panel over a study that is already closed.
    Seconds(3);
    EXPECT_EQ(Hotfix::Manager::UIPanelManager::instance()->GetPanel<ZsyxPanel>(), nullptr);
    EXPECT_FALSE(zsyx.IsRunning());
    EXPECT_EQ(zsyx.mainPanel, nullptr);
}

// ---- the questions

TEST_F(Chapter, AWrongPictureAnswerShowsTheExplanationAndNextGoesOn) {
    StartAt(0);
    // The picture question uses the T2 layout and the text question T1; only the layout of the
    // current step may be visible.
    EXPECT_TRUE(Shown("Content/T2"));
    EXPECT_FALSE(Shown("Content/T1"));
    UntilVoicesEnd();
    Tap("Content/T2/Answer1/GridMask/Pic");  // the sun; the moon is right
    EXPECT_EQ(zsyx.WrongAnswerCount, 1);
    EXPECT_EQ(Marker("Content/T2/Answer1"), "wrong");
    EXPECT_EQ(Marker("Content/T2/Answer2"), "right");
    // A second tap while it is judged is ignored.
    Tap("Content/T2/Answer2/GridMask/Pic");
    EXPECT_TRUE(log->contains("已经锁住了。不好选择了。。。"));
    EXPECT_EQ(zsyx.WrongAnswerCount, 1);
    ASSERT_TRUE(RunUntil([&] { return Shown("ExAnswer"); }));
    EXPECT_EQ(Zsyx()->answerPic->sprite_name(), "1001_3_ex1");
    EXPECT_TRUE(Shown("ExAnswer/VoicePos/VoiceAni")) << "its voice plays at once";
    // A wrong answer holds the chapter on its step until Next is tapped, whereas a right one moves
    // on by itself.
    EXPECT_EQ(zsyx.curChapterIndex, 0);
    Tap("ExAnswer/Next");
    EXPECT_FALSE(Shown("ExAnswer"));
    EXPECT_EQ(zsyx.curChapterIndex, 1);
    EXPECT_EQ(zsyx.fastContinueCount, 0) << "an answered step is not a skipped one";
}

TEST_F(Chapter, ARightTextAnswerMovesOnAndLongAnswersUseTheBigBox) {
    StartAt(1);
    EXPECT_TRUE(Shown("Content/T1"));
    // "好像是地上结了一层白白的霜" has 13 characters (39 bytes), "地上下雪了" 5.
    EXPECT_TRUE(Shown("Content/T1/Answer1_big"));
    EXPECT_FALSE(Shown("Content/T1/Answer1"));
    EXPECT_TRUE(Shown("Content/T1/Answer2"));
    EXPECT_FALSE(Shown("Content/T1/Answer2_big"));
    Tap("Content/T1/Answer1_big");
    EXPECT_TRUE(Shown("Content/T1/Answer1_big/Right"));
    EXPECT_TRUE(Shown("Content/T1/Answer2/Wrong"));
    // No tap is needed here: the right answer leads from step 1 to step 2 without opening the
    // explanation.
    ASSERT_TRUE(RunUntil([&] { return zsyx.curChapterIndex == 2; }));
    EXPECT_EQ(zsyx.WrongAnswerCount, 0);
}

// Pins the limit between nine and ten characters, where the big box begins. Nine Chinese
// characters are 27 bytes in UTF-8 and still fit the normal box, while ten Latin letters are only
// 10 bytes and need the big one.
TEST_F(Chapter, TheAnswerBoxFollowsCharactersNotBytes) {
    StartAt(1);
    struct Case {
        std::string a, b;
        const char* shownA;
        const char* shownB;
    };
    for (const Case& c :
         {Case{"一二三四五六七八九", "一二三四五六七八九十", "Answer1", "Answer2_big"},
          Case{"abcdefghij", "abcdefghi", "Answer1_big", "Answer2"}}) {
        SCOPED_TRACE(c.a);
        Zsyx()->SetQuestionType(2, {c.a, c.b});
        EXPECT_TRUE(Shown(std::string("Content/T1/") + c.shownA));
        EXPECT_TRUE(Shown(std::string("Content/T1/") + c.shownB));
        EXPECT_EQ(Zsyx()
                      ->FindObject(std::string("Content/T1/") + c.shownA + "/Text")
                      ->get_component<pelumo::Text>()
                      ->text(),
                  c.a);
    }
    // A text question needs two answers; a shorter list must be reported and not read past its
    // end.
    Zsyx()->SetQuestionType(2, {"only one"});
    EXPECT_TRUE(log->contains("问题数据错误"));
}

TEST_F(Chapter, VoiceTapsWaitForTheAutomaticVoicesAndForEachOther) {
    StartAt(1);
    // The first sequence of a step may be interrupted at once; a replay may not.
    EXPECT_FALSE(Zsyx()->autovoiceplayLock);
    // The lock is off during this first sequence and cannot be waited on, so the log line for the
    // end of the second answer's voice marks when it is over.
    ASSERT_TRUE(RunUntil([&] { return log->contains("选择2语音播放结束"); }, 5000));
    Zsyx()->ClickQeustionVoice();
    ASSERT_TRUE(Zsyx()->autovoiceplayLock);
    Zsyx()->ClickAnswerVoice(0);
    EXPECT_TRUE(log->contains("自动播放中，忽略"));
    UntilVoicesEnd();
    Zsyx()->ClickAnswerVoice(1);
    EXPECT_TRUE(Zsyx()->multiLock);
    Zsyx()->ClickAnswerVoice(2);
    EXPECT_TRUE(log->contains("有其他播放，忽略"));
    ASSERT_TRUE(RunUntil([&] { return !Zsyx()->multiLock; }, 5000));
    // An index without a button must not take multiLock, since no voice would ever end to release
    // it and later taps would be ignored.
    Zsyx()->ClickAnswerVoice(4);
    EXPECT_FALSE(Zsyx()->multiLock) << "no voice button 4";
}

TEST_F(Chapter, AQuestionWithoutAnswerVoicesPlaysOnlyItsQuestionAgainAndAgain) {
    StartAt(0);
    // any_cast by value makes a copy, so clearing the voices leaves chDataList untouched. It
    // throws std::bad_any_cast if the entry holds another type.
    ZsyxData d = std::any_cast<ZsyxData>(zsyx.chDataList[0]);
    d.VoiceA.clear();
    d.VoiceB.clear();
    zsyx.ShowContent(d);
    UntilVoicesEnd();
    EXPECT_FALSE(log->contains("开始播放选择1"));
    // The second round shows that the end of the question's voice alone releases the lock; if
    // release depended on the answer voices, the first replay would never finish.
    for (int i = 0; i < 2; ++i) {
        Zsyx()->ClickQeustionVoice();
        EXPECT_TRUE(Zsyx()->autovoiceplayLock);
        UntilVoicesEnd();
    }
    EXPECT_FALSE(log->contains("开始播放选择1"));
}

TEST_F(Chapter, TheMindMapFliesThreePicturesIntoItsNodesAndAWrongAnswerIsRetried) {
    StartAt(2);
    ASSERT_EQ(zsyx.daotulist.size(), 3u);
    EXPECT_TRUE(Shown("Content/D_Point"));
    EXPECT_FALSE(Shown("Content/Pic"));
    EXPECT_TRUE(Shown("Content/T3/Index/1"));
    EXPECT_FALSE(Shown("Content/T3/Index/2"));
    // A wrong answer first: marked, "04_wrong", then both back to normal for another try.
    UntilVoicesEnd();
    Tap("Content/T3/Answer2/GridMask/Pic");
    EXPECT_EQ(Marker("Content/T3/Answer2"), "wrong");
    // Only the tapped answer is marked. Unlike the picture question, the mind map does not reveal
    // the right one, because the player tries again.
    EXPECT_EQ(Marker("Content/T3/Answer1"), "normal");
    ASSERT_TRUE(RunUntil([&] { return !Zsyx()->justLock; }, 5000));
    EXPECT_EQ(Marker("Content/T3/Answer2"), "normal");
    EXPECT_EQ(zsyx.WrongAnswerCount, 1);
    const char* right[] = {"Answer1", "Answer2", "Answer1"};  // "A|B|A"
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(Shown("Content/T3/Index/" + std::to_string(n)));
        pelumo::SceneObject* node = Zsyx()->DaotuNode(n);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(Active(node->find("White")));
        EXPECT_FALSE(Active(node->find("Gray")));
        Tap(std::string("Content/T3/") + right[n - 1] + "/GridMask/Pic");
        // The start of the flight has to be seen first. Waiting only for it to stop would succeed
        // at once, before the picture has taken off.
        ASSERT_TRUE(RunUntil([&] { return Zsyx()->FlightRunning(); }, 5000));
        ASSERT_TRUE(RunUntil([&] { return !Zsyx()->FlightRunning(); }, 5000));
        // Pictures that have landed stay in the list, so it grows by one for each sub-question and
        // its last entry is the one that has just flown.
        ASSERT_EQ(Zsyx()->flypics.size(), static_cast<std::size_t>(n));
        // World positions are compared because the flying picture and the node's picture need not
        // share a parent.
        const auto at = Zsyx()->flypics.back()->rect().world_position();
        const auto want = node->find("Pic")->rect().world_position();
        EXPECT_NEAR(at.x, want.x, 1.0);
        EXPECT_NEAR(at.y, want.y, 1.0);
        Frames(2);
    }
    // The third landing ends the chapter by itself; Forward is not called in this test.
    EXPECT_TRUE(AtEnd());
    EXPECT_EQ(Chapters()[Q].StarNum, 2) << "one wrong answer";
}

TEST_F(Chapter, MindMapListsOfDifferentLengthsGiveNoSubQuestions) {
    using Hotfix::Data::BuildDaotuData;
    EXPECT_EQ(BuildDaotuData("a|b", "c|d", "v1|v2", "w1|w2", "A|B").size(), 2u);
    // Each row gives exactly one of the last four lists a length other than two, so every length
    // check is exercised on its own.
    for (const auto& lists :
         std::vector<std::array<const char*, 5>>{{"a|b", "c", "v1|v2", "w1|w2", "A|B"},
                                                 {"a|b", "c|d", "v1", "w1|w2", "A|B"},
                                                 {"a|b", "c|d", "v1|v2", "w1|w2|w3", "A|B"},
                                                 {"a|b", "c|d", "v1|v2", "w1|w2", "A"}}) {
        EXPECT_TRUE(BuildDaotuData(lists[0], lists[1], lists[2], lists[3], lists[4]).empty())
            << lists[1] << " " << lists[2] << " " << lists[3] << " " << lists[4];
    }
    EXPECT_TRUE(log->contains("思维导图数据填写异常，检查"));
    const auto one = BuildDaotuData("a", "b", "va", "vb", "B");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (Hotfix::Data::DaoTuData{"a", "b", "va", "vb", "B"}));
    EXPECT_EQ(Hotfix::Data::CharacterCount("地上下雪了"), 5u);
}

}  // namespace
}  // namespace study_test
