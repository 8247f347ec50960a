// Quitting the real app, headless against the reference server, at each point of a class: the
// chapter list, the first chapter's start part, its content part, its end part while the
// countdown runs, and behind the curtain while it moves on to the next chapter; in each of the
// three ways a run can end (the script's `quit`, the window's close, the back key's quit
// dialog). Each exits with status 0 and no sanitizer report. The chapter is whatever the class
// opens with: its panel is found by its parts, and its end part reached by "Forward".
#include <gtest/gtest.h>

#include <sstream>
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
const std::string kList = "UI/DefaultCanvas/ClassStudy";
const std::string kQuitConfirm = "UI/PopupCanvas/DialogView/BGImage/ButtonGroupTwo/ConfirmButton";
const std::string kPhone = "13800000003";

// Points in the order a first visit of the class reaches them.
enum class Point { StartPart, ContentPart, EndCountdown, MovingOn, ChapterList };
enum class Way { Quit, CloseWindow, BackKeyDialog };

const char* Name(Point p) {
    switch (p) {
        case Point::StartPart:
            return "StartPart";
        case Point::ContentPart:
            return "ContentPart";
        case Point::EndCountdown:
            return "EndCountdown";
        case Point::MovingOn:
            return "MovingOn";
        case Point::ChapterList:
            return "ChapterList";
    }
    return "?";
}
const char* Name(Way w) {
    switch (w) {
        case Way::Quit:
            return "Quit";
        case Way::CloseWindow:
            return "CloseWindow";
        case Way::BackKeyDialog:
            return "BackKeyDialog";
    }
    return "?";
}

// Whether the last `tree PATH` printed PATH as active ("PATH +").
bool ShownInTree(ScriptedApp& app, const std::string& path) {
    app.Send("tree " + path);
    if (!app.ReadUntil(path + " "))
        return false;
    const std::string& out = app.output();
    const auto at = out.rfind(path + " ");
    return at != std::string::npos && out.compare(at + path.size(), 2, " +") == 0;
}

// The chapter panel on screen: the child of the default canvas that has a start, a content and
// an end part ("" when none shows within the waits). Its content loads on worker threads in real
// time while the simulated clock runs ahead, so the wait is generous.
std::string ChapterPanel(ScriptedApp& app) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        app.Send("tree UI/DefaultCanvas\ntree UI/PopupCanvas");
        if (!app.ReadUntil("UI/PopupCanvas +"))
            return "";
        std::istringstream lines(app.output());
        std::string line, found;
        while (std::getline(lines, line)) {
            const std::string prefix = "UI/DefaultCanvas/";
            const auto end = line.find("/End ");
            if (line.rfind(prefix, 0) == 0 && end != std::string::npos &&
                line.find('/', prefix.size()) == end)
                found = line.substr(0, end);
        }
        if (!found.empty())
            return found;
        app.Send("wait 1");
    }
    return "";
}

// Drives a first start into class 1001 and up to `point`; false when the app did not get there.
bool Reach(ScriptedApp& app, const ReferenceServer& server, Point point, std::string* why) {
    app.Send("wait-for " + kStart + "/AgreeDialog/First/Confirm visible 30\ntap " + kStart +
             "/AgreeDialog/First/Confirm\nwait-for " + kStart + "/Logo/StartBtn visible 60\ntap " +
             kStart + "/Logo/StartBtn\nwait-for " + kSignIn +
             "/InputPhoneDialog/ButtonNext visible 60\ntype " + kSignIn +
             "/InputPhoneDialog/PhoneInput/IFPhone " + kPhone + "\ntap " + kSignIn +
             "/InputPhoneDialog/agree/Toggle\ntap " + kSignIn +
             "/InputPhoneDialog/ButtonNext\nwait-for " + kSignIn +
             "/VCodeDialog/Login visible 60\ntree " + kSignIn + "/VCodeDialog/Login");
    if (!app.ReadUntil(kSignIn + "/VCodeDialog/Login +"))
        return *why = "no sign-in", false;
    const std::string code = server.LastCode(kPhone);
    if (code.empty())
        return *why = "no code", false;
    // The first class of the first type, downloaded and entered once the hall has slid to its
    // list (a tap during the two-second slide is ignored): its first chapter starts.
    app.Send("type " + kSignIn + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " + kSignIn +
             "/VCodeDialog/Login\nwait-for " + kHall +
             "/HallRoot/Top/classbtn1 visible 60\nwait 1\ntap " + kHall +
             "/HallRoot/Top/classbtn1\nwait 3\ntap " + kItem +
             "\nwait-log 下载完成，更新状态 120\nwait 0.5\ntap " + kItem);
    const std::string panel = ChapterPanel(app);
    if (panel.empty())
        return *why = "no chapter panel", false;
    if (point == Point::StartPart) {
        app.Send("wait-for " + panel + "/Start visible 300");
    } else {
        app.Send("wait-for " + panel + "/Content visible 300\nwait 1");
    }
    if (point == Point::ChapterList)
        app.Send("tap " + panel + "/Return\nwait-for " + kList + " visible 300\nwait 0.5");
    if (point == Point::EndCountdown || point == Point::MovingOn) {
        // Forward through every step (a step may hide it for a moment) to the end part.
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            if (ShownInTree(app, panel + "/End")) {
                ended = true;
            } else if (ShownInTree(app, panel + "/Forward")) {
                app.Send("tap " + panel + "/Forward\nwait 0.3");
            } else {
                app.Send("wait 0.3");
            }
        }
        if (!ended)
            return *why = "no end part", false;
        if (point == Point::EndCountdown) {
            // A second into the three-second countdown: still on the end part.
            app.Send("wait 1");
            if (!ShownInTree(app, panel + "/End") ||
                app.output().find("AUTOEND") != std::string::npos)
                return *why = "the countdown did not run", false;
        } else {
            app.Send("wait-log AUTOEND 10\nwait-frames 3");
        }
    }
    app.Send("tree UI");
    if (!app.ReadUntil("UI +"))
        return *why = "the app stopped", false;
    return true;
}

class QuitDuringAClass : public ::testing::TestWithParam<std::tuple<Point, Way>> {};

TEST_P(QuitDuringAClass, ExitsCleanly) {
    const auto [point, way] = GetParam();
    TempDir dir;
    ReferenceServer server(dir.path());
    ASSERT_TRUE(server.started());
    ScriptedApp app(dir.path(), server.url());
    std::string why;
    ASSERT_TRUE(Reach(app, server, point, &why))
        << "did not reach " << Name(point) << ": " << why << "\n"
        << app.output();
    switch (way) {
        case Way::Quit:
            app.Send("quit");
            break;
        case Way::CloseWindow:
            app.Send("close-window");
            break;
        case Way::BackKeyDialog:
            app.Send("key back\nwait-for " + kQuitConfirm + " visible 60\ntap " + kQuitConfirm);
            break;
    }
    const int status = app.Finish();
    EXPECT_EQ(status, 0) << app.output();
    EXPECT_FALSE(pelumo::testing::has_sanitizer_report(app.output())) << app.output();
}

INSTANTIATE_TEST_SUITE_P(
    PointsAndWays, QuitDuringAClass,
    ::testing::Combine(::testing::Values(Point::StartPart, Point::ContentPart, Point::EndCountdown,
                                         Point::MovingOn, Point::ChapterList),
                       ::testing::Values(Way::Quit, Way::CloseWindow, Way::BackKeyDialog)),
    [](const auto& info) {
        return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
    });

}  // namespace
