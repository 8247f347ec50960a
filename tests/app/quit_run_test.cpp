// Quitting the real app, headless against the reference server, from every screen a child
// reaches before class study — consent, the logo page, both steps of sign-in, the hall's top
// view, its list view while a class downloads and once it has, and the settings panel — in each
// of the three ways a run can end: the script's `quit`, the window's close, and the back key's
// quit dialog. Each exits with status 0 and no sanitizer report.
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
const std::string kQuitConfirm = "UI/PopupCanvas/DialogView/BGImage/ButtonGroupTwo/ConfirmButton";
const std::string kPhone = "13800000001";

// Screens in the order a first start reaches them; each includes the ones before it.
enum class Screen {
    Consent,
    Logo,
    SignInNumber,
    SignInCode,
    HallTop,
    HallDownloading,
    HallDownloaded,
    Settings,
};
enum class Way { Quit, CloseWindow, BackKeyDialog };

const char* Name(Screen s) {
    switch (s) {
        case Screen::Consent:
            return "Consent";
        case Screen::Logo:
            return "Logo";
        case Screen::SignInNumber:
            return "SignInNumber";
        case Screen::SignInCode:
            return "SignInCode";
        case Screen::HallTop:
            return "HallTop";
        case Screen::HallDownloading:
            return "HallDownloading";
        case Screen::HallDownloaded:
            return "HallDownloaded";
        case Screen::Settings:
            return "Settings";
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

// Drives a first start up to `screen`; false (with the output) when the app did not get there.
bool Reach(ScriptedApp& app, const ReferenceServer& server, Screen screen) {
    const auto at_least = [screen](Screen s) {
        return static_cast<int>(screen) >= static_cast<int>(s);
    };
    app.Send("wait-for " + kStart + "/AgreeDialog/First/Confirm visible 30");
    if (at_least(Screen::Logo))
        app.Send("tap " + kStart + "/AgreeDialog/First/Confirm\nwait-for " + kStart +
                 "/Logo/StartBtn visible 60");
    if (at_least(Screen::SignInNumber))
        app.Send("tap " + kStart + "/Logo/StartBtn\nwait-for " + kSignIn +
                 "/InputPhoneDialog/ButtonNext visible 60");
    if (at_least(Screen::SignInCode))
        app.Send("type " + kSignIn + "/InputPhoneDialog/PhoneInput/IFPhone " + kPhone + "\ntap " +
                 kSignIn + "/InputPhoneDialog/agree/Toggle\ntap " + kSignIn +
                 "/InputPhoneDialog/ButtonNext\nwait-for " + kSignIn +
                 "/VCodeDialog/Login visible 60");
    if (at_least(Screen::HallTop)) {
        // The code exists once the app has asked for it.
        app.Send("tree " + kSignIn + "/VCodeDialog/Login");
        if (!app.ReadUntil(kSignIn + "/VCodeDialog/Login +"))
            return false;
        const std::string code = server.LastCode(kPhone);
        if (code.empty())
            return false;
        app.Send("type " + kSignIn + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " +
                 kSignIn + "/VCodeDialog/Login\nwait-for " + kHall +
                 "/HallRoot/Top/classbtn1 visible 60\nwait 1");
    }
    if (screen == Screen::HallDownloading || screen == Screen::HallDownloaded)
        app.Send("tap " + kHall + "/HallRoot/Top/classbtn1\nwait 1.7\ntap " + kItem +
                 "\nwait 1\ntap " + kItem + "\nwait-frames 2");
    if (screen == Screen::HallDownloaded)
        app.Send("wait-log 下载完成，更新状态 60\nwait 0.5");
    if (screen == Screen::Settings)
        app.Send("tap " + kHall +
                 "/SysBtns/Setting\nwait-for UI/LoadingCanvas/Settings/Close visible 60");
    app.Send("tree UI");
    return app.ReadUntil("UI +");
}

class QuitFrom : public ::testing::TestWithParam<std::tuple<Screen, Way>> {};

TEST_P(QuitFrom, EveryScreenExitsCleanly) {
    const auto [screen, way] = GetParam();
    TempDir dir;
    ReferenceServer server(dir.path());
    ASSERT_TRUE(server.started());
    ScriptedApp app(dir.path(), server.url());
    ASSERT_TRUE(Reach(app, server, screen)) << "did not reach " << Name(screen) << "\n"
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
    ScreensAndWays, QuitFrom,
    ::testing::Combine(::testing::Values(Screen::Consent, Screen::Logo, Screen::SignInNumber,
                                         Screen::SignInCode, Screen::HallTop,
                                         Screen::HallDownloading, Screen::HallDownloaded,
                                         Screen::Settings),
                       ::testing::Values(Way::Quit, Way::CloseWindow, Way::BackKeyDialog)),
    [](const auto& info) {
        return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
    });

}  // namespace
