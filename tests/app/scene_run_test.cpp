// The sample scenes in the real app, headless against the reference server: from the hall back
// to the logo page, the hidden diagnostics panel (eleven taps; the log console it reveals is
// closed), its sample button, the sample
// scene's sign-in by user name, the main panel's start into the game scene behind the loading
// panel, and its exit back to the sample scene, also with the logic loaded as a code module. Each
// run quits where it stands — while the game
// scene loads, or back in the sample scene — and exits 0 with no sanitizer report.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/scripted_app.h"

namespace {

using pelumo::testing::ReferenceServer;
using pelumo::testing::ScriptedApp;
using pelumo::testing::TempDir;

const std::string kStart = "UI/DefaultCanvas/LocalLaunch";
const std::string kSignIn = "UI/DefaultCanvas/FastLogin";
const std::string kHall = "UI/DefaultCanvas/ReadHall";
const std::string kLogo = "UI/DefaultCanvas/Logo";
const std::string kLoading = "UI/LoadingCanvas/LoadingPanel";
const std::string kLogin = "UI/DefaultCanvas/SampleLogin";
const std::string kMain = "UI/DefaultCanvas/SampleMain";
const std::string kGame = "UI/DefaultCanvas/SampleGame";
const std::string kPhone = "13800000002";

// Signs in and goes on to the diagnostics panel; false when the app did not get there.
bool ReachDiagnostics(ScriptedApp& app, const ReferenceServer& server) {
    app.Send("wait-for " + kStart + "/AgreeDialog/First/Confirm visible 300\ntap " + kStart +
             "/AgreeDialog/First/Confirm\nwait-for " + kStart + "/Logo/StartBtn visible 300\ntap " +
             kStart + "/Logo/StartBtn\nwait-for " + kSignIn +
             "/InputPhoneDialog/ButtonNext visible 300\ntype " + kSignIn +
             "/InputPhoneDialog/PhoneInput/IFPhone " + kPhone + "\ntap " + kSignIn +
             "/InputPhoneDialog/agree/Toggle\ntap " + kSignIn +
             "/InputPhoneDialog/ButtonNext\nwait-for " + kSignIn +
             "/VCodeDialog/Login visible 300\ntree " + kSignIn + "/VCodeDialog/Login");
    if (!app.ReadUntil(kSignIn + "/VCodeDialog/Login +"))
        return false;
    const std::string code = server.LastCode(kPhone);
    if (code.empty())
        return false;
    app.Send("type " + kSignIn + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " + kSignIn +
             "/VCodeDialog/Login\nwait-for " + kHall +
             "/HallRoot/Top/classbtn1 visible 300\nwait 1");
    app.Send("tap " + kHall + "/Return\nwait-for " + kLogo + "/VemloBtn visible 300\nwait 0.5");
    for (int i = 0; i < 11; ++i) app.Send("tap " + kLogo + "/VemloBtn");
    app.Send(
        "wait-for UI/PopupCanvas/DebugInfo/SampleBtn visible 300\ntree UI/PopupCanvas/DebugInfo");
    return app.ReadUntil("UI/PopupCanvas/DebugInfo/SampleBtn +");
}

enum class Stop { WhileTheGameSceneLoads, BackInTheSampleScene, BackInTheSampleSceneAsAModule };

// The loaded code module form, with the build's development key.
std::vector<std::string> ModuleForm() {
    std::string key;
    std::ifstream(std::string(PELUMO_BINARY_DIR) + "/signing/dev.key.pub") >> key;
    return {"--code-loading", "module", "--module-key", key};
}

class SampleScenes : public ::testing::TestWithParam<Stop> {};

TEST_P(SampleScenes, RoundTripAndQuitWhereItStands) {
    TempDir dir;
    ReferenceServer server(dir.path());
    ASSERT_TRUE(server.started());
    const bool module = GetParam() == Stop::BackInTheSampleSceneAsAModule;
    ScriptedApp app(dir.path(), server.url(), "pelumo.log",
                    module ? ModuleForm() : std::vector<std::string>{});
    ASSERT_TRUE(ReachDiagnostics(app, server)) << app.output();

    // The revealed log console covers the screen until it is closed.
    app.Send("tap DevConsole/CloseBtn\ntap UI/PopupCanvas/DebugInfo/SampleBtn\nwait-for " + kLogin +
             "/LoginBtn visible 300\nwait-for " + kLoading +
             " hidden 60\nwait-for SampleWorld "
             "visible 60\nwait-for " +
             kHall + " gone 60\ntap " + kLogin + "/LoginBtn\nexpect-text " + kLogin +
             "/Tip 请输入用户名\ntype " + kLogin + "/UserName xiaoming\ntap " + kLogin +
             "/LoginBtn\nwait-for " + kMain + "/StartBtn visible 300\nexpect-text " + kMain +
             "/Welcome 你好，xiaoming\ntap " + kMain + "/StartBtn\nwait-for " + kLoading +
             " visible 60");
    if (GetParam() != Stop::WhileTheGameSceneLoads) {
        app.Send("wait-for " + kGame +
                 "/ExitBtn visible 300\nwait-for GameWorld visible 60\n"
                 "wait-for SampleWorld gone 60\nwait-for " +
                 kMain + " gone 60\nwait-for " + kLoading + " hidden 60\ntap " + kGame +
                 "/ExitBtn\nwait-for " + kLogin +
                 "/LoginBtn visible 300\nwait-for SampleWorld visible 60\nwait-for " + kLoading +
                 " hidden 60");
    }
    app.Send("tree " + kLoading);
    ASSERT_TRUE(app.ReadUntil(kLoading + " ")) << app.output();
    app.Send("quit");
    EXPECT_EQ(app.Finish(), 0) << app.output();
    EXPECT_FALSE(pelumo::testing::has_sanitizer_report(app.output())) << app.output();
    EXPECT_NE(app.output().find("Loads scene 'SampleScene' completed."), std::string::npos);
    if (module) {
        EXPECT_NE(app.output().find("加载热更代码"), std::string::npos);
        EXPECT_EQ(app.output().find("the code module is not used"), std::string::npos)
            << app.output();
    }
}

INSTANTIATE_TEST_SUITE_P(, SampleScenes,
                         ::testing::Values(Stop::WhileTheGameSceneLoads, Stop::BackInTheSampleScene,
                                           Stop::BackInTheSampleSceneAsAModule),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Stop::WhileTheGameSceneLoads:
                                     return std::string("WhileTheGameSceneLoads");
                                 case Stop::BackInTheSampleScene:
                                     return std::string("BackInTheSampleScene");
                                 case Stop::BackInTheSampleSceneAsAModule:
                                     break;
                             }
                             return std::string("BackInTheSampleSceneAsAModule");
                         });

}  // namespace
