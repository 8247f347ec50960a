// Quitting the real app, headless against the reference server, at each point of a class: the
// chapter's start part, a question with its voices playing, the explanation of a wrong answer,
// the mind map while a picture flies, the end part's countdown, the chapter list, the locked
// chapter's dialog and the hall after the class was left. Each run ends with status 0 and no
// sanitizer report, by the script's `quit` and (for some points) by closing the window.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/run_process.h"
#include "support/scripted_app.h"

namespace {

using pelumo::testing::ReferenceServer;
using pelumo::testing::ScriptedApp;
using pelumo::testing::TempDir;

const std::string kStart = "UI/DefaultCanvas/LocalLaunch";
const std::string kSignIn = "UI/DefaultCanvas/FastLogin";
const std::string kHall = "UI/DefaultCanvas/ReadHall";
const std::string kItem =
    kHall + "/HallRoot/Bottom/ListView/Content/Item/AniRoot/skroot/root/story_pic/ClassBtn";
const std::string kZ = "UI/DefaultCanvas/ZSYX";
const std::string kList = "UI/DefaultCanvas/ClassStudy";
const std::string kPhone = "13800000003";

// Points in the order the class reaches them; each includes the ones before it.
enum class Point {
    StartPart,
    Question,
    Explanation,
    MindMapFlight,
    EndCountdown,
    ChapterList,
    LockedDialog,
    HallAgain,
};

const char* Name(Point p) {
    switch (p) {
        case Point::StartPart:
            return "StartPart";
        case Point::Question:
            return "Question";
        case Point::Explanation:
            return "Explanation";
        case Point::MindMapFlight:
            return "MindMapFlight";
        case Point::EndCountdown:
            return "EndCountdown";
        case Point::ChapterList:
            return "ChapterList";
        case Point::LockedDialog:
            return "LockedDialog";
        case Point::HallAgain:
            return "HallAgain";
    }
    return "?";
}

bool Reach(ScriptedApp& app, const ReferenceServer& server, Point point) {
    const auto past = [point](Point p) { return static_cast<int>(point) >= static_cast<int>(p); };
    app.Send("wait-for " + kStart + "/AgreeDialog/First/Confirm visible 30\ntap " + kStart +
             "/AgreeDialog/First/Confirm\nwait-for " + kStart + "/Logo/StartBtn visible 60\ntap " +
             kStart + "/Logo/StartBtn\nwait-for " + kSignIn +
             "/InputPhoneDialog/ButtonNext visible 60\ntype " + kSignIn +
             "/InputPhoneDialog/PhoneInput/IFPhone " + kPhone + "\ntap " + kSignIn +
             "/InputPhoneDialog/agree/Toggle\ntap " + kSignIn +
             "/InputPhoneDialog/ButtonNext\nwait-for " + kSignIn +
             "/VCodeDialog/Login visible 60\ntree " + kSignIn + "/VCodeDialog/Login");
    if (!app.ReadUntil(kSignIn + "/VCodeDialog/Login +"))
        return false;
    const std::string code = server.LastCode(kPhone);
    if (code.empty())
        return false;
    app.Send("type " + kSignIn + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " + kSignIn +
             "/VCodeDialog/Login\nwait-for " + kHall +
             "/HallRoot/Top/classbtn1 visible 60\nwait 1\ntap " + kHall +
             "/HallRoot/Top/classbtn1\nwait 1.7\ntap " + kItem +
             "\nwait-log 下载完成，更新状态 60\nwait 0.5\ntap " + kItem + "\nwait-for " + kZ +
             "/Start visible 30");
    const std::string c = kZ + "/Content";
    if (past(Point::Question))
        app.Send("wait-for " + c + " visible 30\nwait 1");
    if (past(Point::Explanation))
        app.Send("tap " + c + "/T2/Answer1/GridMask/Pic\nwait-for " + kZ +
                 "/ExAnswer visible 10\nwait 0.5");
    if (past(Point::MindMapFlight))
        app.Send("tap " + kZ + "/ExAnswer/Next\nwait-for " + c + "/T1 visible 10\ntap " + c +
                 "/T1/Answer1_big\nwait-for " + c + "/T3 visible 10\nwait 6\ntap " + c +
                 "/T3/Answer1/GridMask/Pic\nwait 2.5");
    if (past(Point::EndCountdown))
        app.Send("tap " + kZ + "/Forward\nwait-for " + kZ + "/End visible 10\nwait 1.5");
    if (past(Point::ChapterList))
        app.Send("wait-log AUTOEND 5\nwait-for " + kList + "/Layout1 visible 20\nwait 0.5");
    if (past(Point::LockedDialog))
        app.Send("tap " + kList +
                 "/Layout1/Class_3\nwait-for UI/PopupCanvas/DialogView/BGImage/ContentText "
                 "visible 10");
    if (past(Point::HallAgain))
        app.Send(
            "tap UI/PopupCanvas/DialogView/BGImage/ButtonGroupOne/ConfirmButton\nwait "
            "0.5\ntap " +
            kList + "/Return\nwait-for " + kHall + "/HallRoot visible 30\nwait 1");
    app.Send("tree UI");
    return app.ReadUntil("UI +");
}

enum class Way { Quit, CloseWindow };

class QuitDuringAClass : public ::testing::TestWithParam<std::tuple<Point, Way>> {};

TEST_P(QuitDuringAClass, ExitsCleanly) {
    const auto [point, way] = GetParam();
    TempDir dir;
    ReferenceServer server(dir.path());
    ASSERT_TRUE(server.started());
    ScriptedApp app(dir.path(), server.url());
    ASSERT_TRUE(Reach(app, server, point)) << "did not reach " << Name(point) << "\n"
                                           << app.output();
    app.Send(way == Way::Quit ? "quit" : "close-window");
    const int status = app.Finish();
    EXPECT_EQ(status, 0) << app.output();
    EXPECT_FALSE(pelumo::testing::has_sanitizer_report(app.output())) << app.output();
}

INSTANTIATE_TEST_SUITE_P(
    ByQuit, QuitDuringAClass,
    ::testing::Combine(::testing::Values(Point::StartPart, Point::Question, Point::Explanation,
                                         Point::MindMapFlight, Point::EndCountdown,
                                         Point::ChapterList, Point::LockedDialog, Point::HallAgain),
                       ::testing::Values(Way::Quit)),
    [](const auto& info) { return std::string(Name(std::get<0>(info.param))); });
INSTANTIATE_TEST_SUITE_P(
    ByClosingTheWindow, QuitDuringAClass,
    ::testing::Combine(::testing::Values(Point::MindMapFlight, Point::EndCountdown),
                       ::testing::Values(Way::CloseWindow)),
    [](const auto& info) { return std::string(Name(std::get<0>(info.param))); });

}  // namespace
