// Quitting the real app, headless against the reference server, at each point of the guided
// reading that opens class 1001: its start part, the cover with its narration, a page while its
// characters turn red, a page read with its extra voice and the hint hand pending, the middle of
// a page turn (the book over a capture of the screen) and the end part's countdown. Each run ends
// with status 0 and no sanitizer report, by the script's `quit` and (for the turn and the
// countdown) by closing the window.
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
const std::string kQ = "UI/DefaultCanvas/QLQC";
const std::string kPhone = "13800000004";

// Points in the order the chapter reaches them; each includes the ones before it.
enum class Point { StartPart, Cover, PageLit, PageRead, PageTurn, EndCountdown };
enum class Way { Quit, CloseWindow };

const char* Name(Point p) {
    switch (p) {
        case Point::StartPart:
            return "StartPart";
        case Point::Cover:
            return "Cover";
        case Point::PageLit:
            return "PageLit";
        case Point::PageRead:
            return "PageRead";
        case Point::PageTurn:
            return "PageTurn";
        case Point::EndCountdown:
            return "EndCountdown";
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
    // A first visit: the class opens with its guided reading.
    app.Send("type " + kSignIn + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " + kSignIn +
             "/VCodeDialog/Login\nwait-for " + kHall +
             "/HallRoot/Top/classbtn1 visible 60\nwait 1\ntap " + kHall +
             "/HallRoot/Top/classbtn1\nwait 2\ntap " + kItem +
             "\nwait-log 下载完成，更新状态 60\nwait 0.5\ntap " + kItem + "\nwait-for " + kQ +
             "/Start visible 120");
    if (past(Point::Cover))
        app.Send("wait-for " + kQ + "/Cover visible 30\nwait 0.5");
    if (past(Point::PageLit))
        app.Send("wait-for " + kQ + "/Content visible 30\nwait 2");
    if (past(Point::PageRead))
        app.Send("wait-log 准备手势 30\nwait 0.5");
    if (past(Point::PageTurn))
        app.Send("tap " + kQ + "/Forward\nwait-log book: turning the right page 10\nwait 0.4");
    if (past(Point::EndCountdown))
        app.Send("wait-for UI/DefaultCanvas/BookTemplte gone 10\nwait 0.5\ntap " + kQ +
                 "/Forward\nwait-log book: turning the right page 10\nwait-for "
                 "UI/DefaultCanvas/BookTemplte gone 10\nwait 0.5\ntap " +
                 kQ + "/Forward\nwait-for " + kQ + "/End visible 10\nwait 1.5");
    app.Send("tree UI");
    return app.ReadUntil("UI +");
}

class QuitDuringTheReading : public ::testing::TestWithParam<std::tuple<Point, Way>> {};

TEST_P(QuitDuringTheReading, ExitsCleanly) {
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
    ByQuit, QuitDuringTheReading,
    ::testing::Combine(::testing::Values(Point::StartPart, Point::Cover, Point::PageLit,
                                         Point::PageRead, Point::PageTurn, Point::EndCountdown),
                       ::testing::Values(Way::Quit)),
    [](const auto& info) { return std::string(Name(std::get<0>(info.param))); });
INSTANTIATE_TEST_SUITE_P(ByClosingTheWindow, QuitDuringTheReading,
                         ::testing::Combine(::testing::Values(Point::PageTurn, Point::EndCountdown),
                                            ::testing::Values(Way::CloseWindow)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param)));
                         });

}  // namespace
