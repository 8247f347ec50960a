// Opening a class: the first visit starts chapter 0 without the list, later visits show the list
// in the layout for its chapter count, icons with their kind's sprite (grey while locked), the
// in-progress marker and the stars; the order rule; kinds not in the app; the progress updates
// and leaving the class.
#include "study_fixture.h"

#include <set>

#include "engine/render/display.h"
#include "engine/render/graphics_driver_leaks.h"
#include "logic/hall/read_hall_controller.h"
#include "logic/hall/read_hall_panel.h"

namespace study_test {
namespace {

namespace StudyStatus = Hotfix::Data::StudyStatus;
using Study = StudyFixture;

// Both states below Started count as a first visit, so the same checks run for each. Open()
// returns when either the list or a chapter panel shows, which is why the test then asks which of
// the two came up.
TEST_F(Study, AFirstVisitStartsChapterZeroAtOnceAndStoresTheClassAsStarted) {
    for (int status : {StudyStatus::Locked, StudyStatus::Unlocked}) {
        SCOPED_TRACE(status);
        Records(status);
        Open();
        EXPECT_TRUE(QlqsPanelShown()) << "the class opens with its guided reading";
        EXPECT_FALSE(zsyx.IsRunning());
        EXPECT_EQ(List(), nullptr) << "no chapter list on a first visit";
        EXPECT_EQ(Info()->StudyStatus, StudyStatus::Started);
        // Stored() reads the device preference, not the record in memory, so this proves that the
        // new state was saved. The 2 is Started as it is written in the JSON.
        EXPECT_NE(Stored().find("\"StudyStatus\":2"), std::string::npos) << Stored();
        EXPECT_EQ(Chapters()[0].Status, 1);
        // One ClassLaunch serves both passes, so the running class is ended before the next
        // Open().
        launch.Clear();
        if (status == StudyStatus::Locked)
            data.SetLocalPrefs("1001_info", "");
    }
    // Entering it again shows the list.
    Open();
    // Records() has not been called since the last pass, so the class is still Started from that
    // pass. That state alone makes the same Open() show the list instead of the chapter.
    EXPECT_TRUE(ListShown());
    EXPECT_FALSE(qlqs.IsRunning());
}

// Class 1001 has four chapters and class 1002 has five, which is enough to select the two
// different layouts. The layout not chosen must be inactive, or both would be drawn over each
// other.
TEST_F(Study, TheListUsesTheLayoutOfItsChapterCount) {
    struct Case {
        int classID;
        const char* shown;
        const char* hidden;
        int icons;
    };
    // Drawn headless, each layout kept as a picture with the test output.
    auto display = pelumo::Display::open(pelumo::WindowOptions{.headless = true}, loop, nullptr);
    ASSERT_NE(display, nullptr);
    pelumo::keep_graphics_drivers_loaded();
    const fs::path shots = fs::path(PELUMO_BINARY_DIR) / "test-output" / "study";
    fs::create_directories(shots);
    for (const Case c :
         {Case{1001, "Layout1", "Layout2", 4}, Case{1002, "Layout2", "Layout1", 5}}) {
        SCOPED_TRACE(c.classID);
        // Both classes are given a state past the first visit, otherwise Open() would start
        // chapter 0 and no list would appear.
        Records(StudyStatus::Complete, "", StudyStatus::Started);
        Open(c.classID);
        ASSERT_TRUE(ListShown());
        pelumo::SceneObject* shown = List()->FindObject(c.shown);
        EXPECT_TRUE(Active(shown));
        EXPECT_FALSE(Active(List()->FindObject(c.hidden)));
        for (int i = 1; i <= c.icons; ++i)
            EXPECT_NE(shown->find("Class_" + std::to_string(i)), nullptr) << i;
        EXPECT_EQ(List()->Title->text(), "《" + data.GetClassData(c.classID)->Title + "》");
        EXPECT_EQ(List()->Icon->sprite_name(), data.GetClassData(c.classID)->CoverPath);
        // The simulated clock moves only when frames are run, so the list gets two frames before
        // its picture is taken.
        Frames(2);
        EXPECT_TRUE(display->screenshot(
            (shots / ("chapter-list-" + std::string(c.shown) + ".png")).string()));
        launch.Clear();
        Frames(1);
    }
}

TEST_F(Study, IconsShowTheKindGreyWhileLockedTheMarkerInProgressAndTheStarsEarned) {
    // Four records are needed because class 1001 has four chapters; a list of another length is
    // rebuilt and these values would be lost. The last record is locked yet has three stars, to
    // show that stars do not depend on the status.
    Records(StudyStatus::Started,
            R"([{"ChType":1,"StarNum":2,"Status":2,"StepIndex":0},
                {"ChType":4,"StarNum":0,"Status":1,"StepIndex":0},
                {"ChType":7,"StarNum":0,"Status":0,"StepIndex":0},
                {"ChType":5,"StarNum":3,"Status":0,"StepIndex":0}])");
    Open();
    ASSERT_TRUE(ListShown());
    struct Want {
        const char* sprite;
        bool marker;
        int stars;
    };
    // Each row follows from the record at the same position. Status 2 gives the plain sprite,
    // status 1 adds the marker, and status 0 adds "_Gray" to the sprite name: kind 7 while locked
    // becomes "JYLJ_Gray".
    const Want want[] = {
        {"QLQS", false, 2}, {"ZSYX", true, 0}, {"JYLJ_Gray", false, 0}, {"CKCZ_Gray", false, 3}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Icons are numbered from 1 and records from 0, so record 2 is drawn by Class_3.
        pelumo::SceneObject* icon = List()->FindObject("Layout1/Class_" + std::to_string(i + 1));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->get_component<pelumo::Image>()->sprite_name(), want[i].sprite);
        EXPECT_EQ(Active(icon->find("Status")), want[i].marker);
        // Stars fill from the first: StarNum 2 leaves Star_1 and Star_2 active and Star_3 hidden.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(Active(icon->find("Star_" + std::to_string(k))), k <= want[i].stars) << k;
    }
    // Kinds 9 and 6 do not occur in this class, so the name lookup is called directly. A code past
    // 10 gives an empty name and a log line.
    EXPECT_EQ(ClassStudyPanel::GetChSpriteNameByType(9), "GSJS");
    EXPECT_EQ(ClassStudyPanel::GetChSpriteNameByType(6), "CYJX");
    EXPECT_EQ(ClassStudyPanel::GetChSpriteNameByType(11), "");
    EXPECT_TRUE(log->contains("错误的章节类型11"));
}

TEST_F(Study, TheOrderRuleRefusesLockedChaptersAndBadIndices) {
    Records(StudyStatus::Started,
            R"([{"ChType":1,"StarNum":0,"Status":0,"StepIndex":0},
                {"ChType":4,"StarNum":0,"Status":0,"StepIndex":0},
                {"ChType":7,"StarNum":0,"Status":0,"StepIndex":0},
                {"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}])");
    Open();
    ASSERT_TRUE(ListShown());
    // Chapter 2 is refused because its status is 0 and it is not the first chapter. Comparing the
    // whole message vector also proves that exactly one dialog was asked for.
    EXPECT_FALSE(launch.CheckCanStudyChapter(2));
    EXPECT_EQ(messages, std::vector<std::string>{ClassLaunch::kLockedChapter});
    EXPECT_TRUE(log->contains("选择章节：2"));
    // With four chapters the valid indices are 0 to 3, so these are the nearest values outside on
    // either side.
    for (int bad : {-1, 4}) {
        EXPECT_FALSE(launch.CheckCanStudyChapter(bad));
        EXPECT_TRUE(log->contains("错误的章节序号"));
    }
    EXPECT_EQ(messages.size(), 1u) << "a bad index shows no dialog";
    // The first chapter always opens, and is unlocked (and stored) on the way.
    EXPECT_TRUE(launch.CheckCanStudyChapter(0));
    EXPECT_EQ(Chapters()[0].Status, 1);
    EXPECT_NE(Stored().find("\"Status\":1"), std::string::npos);
    // A successful check also makes the chapter the current one, which the progress updates then
    // act on.
    EXPECT_EQ(launch.curChapterIndex, 0);
    // A tap on the locked icon of the list shows the dialog and starts nothing.
    List()->FindObject("Layout1/Class_3")->get_component<pelumo::Button>()->on_click.invoke();
    // Class_3 is chapter index 2, so the tap meets the same refusal as the direct call and adds a
    // second message.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(launch.runningChapter, nullptr);
    // Opening the class did not close the curtain either, so a count of 0 means that no move to a
    // chapter began.
    EXPECT_EQ(curtain->closes, 0);
}

TEST_F(Study, EveryKindCodeHasItsOwnControllerAndOtherCodesStartNothing) {
    std::set<Hotfix::Manager::ChapterController*> seen;
    for (int code = 1; code <= 10; ++code) {
        SCOPED_TRACE(code);
        auto* controller = Hotfix::Manager::ClassLaunch::ControllerForKind(code);
        ASSERT_NE(controller, nullptr);
        // insert() reports false for a pointer already in the set, so two codes sharing a
        // controller would fail here.
        EXPECT_TRUE(seen.insert(controller).second) << "each kind has a controller of its own";
    }
    Records(StudyStatus::Started,
            R"([{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},
                {"ChType":4,"StarNum":3,"Status":2,"StepIndex":0},
                {"ChType":7,"StarNum":0,"Status":1,"StepIndex":0},
                {"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}])");
    Open();
    ASSERT_TRUE(ListShown());
    for (int code : {0, 11, 12, -1}) {
        SCOPED_TRACE(code);
        // The log is emptied for each code, so a match cannot come from the pass before.
        log->clear();
        Hotfix::Data::ClassResContainer odd;
        odd.Ch_Type = code;
        launch.StartChapter(odd);
        // Anything wrongly started would need frames to appear, so two pass before the list is
        // checked.
        Frames(2);
        EXPECT_TRUE(log->contains("错误的章节类型信息"));
        EXPECT_TRUE(ListShown());
        EXPECT_EQ(launch.runningChapter, nullptr);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(Study, ProgressOnlyGrowsAndFinishingAChapterUnlocksTheNext) {
    Records(StudyStatus::Started,
            R"([{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},
                {"ChType":4,"StarNum":0,"Status":0,"StepIndex":0},
                {"ChType":7,"StarNum":0,"Status":0,"StepIndex":0},
                {"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}])");
    Open();
    // This call selects chapter 0; the UpdateCurChapter calls below take no index and work on that
    // choice.
    ASSERT_TRUE(launch.CheckCanStudyChapter(0));
    launch.UpdateCurChapterStudyStatus(1);
    EXPECT_EQ(Chapters()[0].Status, 2) << "states never go down";
    launch.UpdateCurChapterStarNum(1);
    EXPECT_EQ(Chapters()[0].StarNum, 3) << "the best stars stay";
    // Chapter 1 began at status 0 and is open by now, because chapter 0 is complete.
    EXPECT_EQ(Chapters()[1].Status, 1);
    launch.UpdateCurChapterStudyIndex(2);
    EXPECT_EQ(Chapters()[0].StepIndex, 2);
    EXPECT_NE(Stored().find("\"StepIndex\":2"), std::string::npos);
    EXPECT_EQ(launch.GetCurrentChapterKey(), "1001_0");
    // Every chapter complete: the class is complete and the next class unlocked on save.
    for (auto& c : Chapters()) c.Status = 2;
    // The statuses were written straight into the records, so it is the save that derives the
    // class state from them. Class 1002 was Locked by the default of Records().
    launch.SaveLocalClassInfo();
    EXPECT_EQ(Info()->StudyStatus, StudyStatus::Complete);
    EXPECT_EQ(Info(1002)->StudyStatus, StudyStatus::Unlocked);
}

TEST_F(Study, AChapterListOfStoredRecordsOfAnotherLengthIsRebuiltFromTheContainers) {
    // One record for a class of four chapters, with a kind and stars that would be noticed if any
    // of it survived.
    Records(StudyStatus::Started, R"([{"ChType":9,"StarNum":3,"Status":2,"StepIndex":0}])");
    Open();
    ASSERT_TRUE(ListShown());
    ASSERT_EQ(Chapters().size(), 4u);
    std::vector<int> types;
    for (const auto& c : Chapters()) types.push_back(c.ChType);
    EXPECT_EQ(types, (std::vector<int>{1, 4, 7, 5}));
    // The three stars of the old record are not carried over to the new first chapter.
    EXPECT_EQ(Chapters()[0].StarNum, 0);
}

TEST_F(Study, AClassThatCannotOpenBehindTheCurtainReopensTheHallWithAMessage) {
    Records(StudyStatus::Started);
    launch.StartClass(4242);  // no record, no class-table row
    EXPECT_TRUE(log->contains("没有课程信息"));
    EXPECT_EQ(messages, std::vector<std::string>{ClassLaunch::kClassFailed});
    auto* panels = Hotfix::Manager::UIPanelManager::instance();
    // The hall comes up over several frames, so the test waits for its panel instead of checking
    // at once.
    EXPECT_TRUE(RunUntil([&] { return panels->GetPanel<Hotfix::UI::ReadHallPanel>(); }))
        << "the hall opens again";
    // The controller is a shared instance and StudyFixture's own TearDown does not clear it, so it
    // is cleared here.
    ControllerManager::instance()->GetController<Hotfix::Manager::ReadHallController>()->Clear();
}

TEST_F(Study, LeavingTheListCountsTheVisitAndGoesBackToTheHall) {
    Records(StudyStatus::Started);
    Open();
    ASSERT_TRUE(ListShown());
    // Read after the list is open, so the increase can come only from leaving.
    const int before = Info()->StudyCount;
    List()->FindObject("Return")->get_component<pelumo::Button>()->on_click.invoke();
    // Right after the tap the panel may be gone or still there with its button hidden; both pass,
    // since Active() is false for null. Either way a second tap finds no active button.
    EXPECT_FALSE(Active(List() ? List()->FindObject("Return") : nullptr));
    Frames(2);
    EXPECT_EQ(Info()->StudyCount, before + 1);
    EXPECT_EQ(launch.studyPanel, nullptr);
    EXPECT_EQ(curtain->closes, 1);
}

}  // namespace
}  // namespace study_test
