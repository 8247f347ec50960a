// The real app with the real web view under Xvfb against the reference server on a free loopback
// port, from an empty data folder: each document link of the consent dialog and of the sign-in
// panel opens its page from the server, drawn inside the web rectangle; after signing in, the
// customer-service page opens from the hall with its seven parameters (the server's request log
// shows them, the token masked), and the account-deletion page from the settings: its call
// button reaches the dial prompt, its back button hides the view and the close button closes
// it. No token value reaches the app's log, the server's log or any file of the data folder but
// the secret store. Screenshots go to <build>/test-output/web/.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "support/scripted_app.h"

namespace {

namespace fs = std::filesystem;
using pelumo::testing::ReferenceServer;
using pelumo::testing::ScriptedApp;
using pelumo::testing::TempDir;

const fs::path kShots = fs::path(PELUMO_BINARY_DIR) / "test-output" / "web";
const std::string kStart = "UI/DefaultCanvas/LocalLaunch";
const std::string kLogin = "UI/DefaultCanvas/FastLogin";
const std::string kHall = "UI/DefaultCanvas/ReadHall";
const std::string kClose = "UI/PopupCanvas/WebClosePanel/CloseWeb";
const std::string kLocalClose = "UI/PopupCanvas/LocalWebClosePanel/CloseWeb";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Shot(const std::string& name) {
    return "screenshot " + (kShots / name).string() + "\n";
}

TEST(WebRun, ProductPagesOpenFromEveryLinkAndTalkBackToTheApp) {
    TempDir dir;
    ReferenceServer server(dir.path(), {"--dev-codes"});
    ASSERT_TRUE(server.started());
    fs::create_directories(kShots);
    ScriptedApp app({PELUMO_XVFB_RUN, "-a", "-s", "-screen 0 1920x1080x24",
                     pelumo::testing::built_program("pelumo").string(), "--headless", "--fixed-dt",
                     "0.02", "--server", server.url(), "--data-dir", dir.file("data"),
                     "--cache-dir", dir.file("cache"), "--log", dir.file("app.log"), "--script",
                     "-"});
    // The consent dialog's links, before the logic runs.
    std::string script = "wait-for " + kStart + "/AgreeDialog/First visible 60\n";
    const std::pair<const char*, const char*> consent[] = {{"Tip01", "UserAgreement.html"},
                                                           {"Tip02", "privacy.html"},
                                                           {"Tip03", "ChildrensPrivacy.html"}};
    for (const auto& [link, page] : consent) {
        script += "tap " + kStart + "/AgreeDialog/" + link + "\nwait-log url:" + server.url() +
                  "web/" + page + " 60\nwait-web 60\n" +
                  Shot(std::string("consent-") + page + ".png") + "tap " + kLocalClose +
                  "\nwait-for UI/BannerCanvas/LocalWebPanel gone\n";
    }
    script += "tap " + kStart + "/AgreeDialog/First/Confirm\nwait-for " + kStart +
              "/Logo/StartBtn visible\ntap " + kStart + "/Logo/StartBtn\nwait-for " + kLogin +
              "/InputPhoneDialog/ButtonNext visible 60\nwait-frames 5\n";
    // The sign-in panel's links: the logic's web view, with the user's parameters.
    const std::pair<const char*, const char*> signin[] = {{"Tip01", "UserAgreement.html"},
                                                          {"Tip02", "privacy.html"},
                                                          {"Tip03", "ChildrensPrivacy.html"}};
    for (const auto& [link, page] : signin) {
        script += "tap " + kLogin + "/InputPhoneDialog/agree/" + link +
                  "\nwait-log url:" + server.url() + "web/" + page + "?uid= 60\nwait-web 60\n" +
                  Shot(std::string("signin-") + page + ".png") + "tap " + kClose +
                  "\nwait-for UI/BannerCanvas/WebPanel gone\nwait-for " + kClose + " gone\n";
    }
    script += "type " + kLogin + "/InputPhoneDialog/PhoneInput/IFPhone 13800000042\ntap " + kLogin +
              "/InputPhoneDialog/agree/Toggle\ntap " + kLogin +
              "/InputPhoneDialog/ButtonNext\nwait-for " + kLogin +
              "/VCodeDialog/Login visible 20\ntree " + kLogin + "/VCodeDialog/Login\n";
    app.Send(script);
    ASSERT_TRUE(app.ReadUntil(kLogin + "/VCodeDialog/Login +")) << app.output();
    const std::string code = server.LastCode("13800000042");
    ASSERT_EQ(code.size(), 6u) << app.output();
    // The hall's customer service, then the settings' account deletion.
    app.Send(
        "type " + kLogin + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " + kLogin +
        "/VCodeDialog/Login\nwait-for " + kHall + "/SysBtns/Service visible 60\nwait 3\ntap " +
        kHall + "/SysBtns/Service\nwait-log url:" + server.url() +
        "web/cs/index.html 60\nwait-web 60\n" + Shot("hall-service.png") + "tap " + kClose +
        "\nwait-for " + kClose + " gone\ntap " + kHall +
        "/SysBtns/Setting\nwait-for UI/LoadingCanvas/Settings/Close visible 20\nwait 0.5\n"
        "tap UI/LoadingCanvas/Settings/Tab/Account\nwait 0.2\n"
        "tap UI/LoadingCanvas/Settings/Info/Tip03\nwait-log 注销账号 5\nwait-log url:" +
        server.url() + "web/com/destroy.html 60\nwait-web 60\n" + Shot("settings-destroy.png") +
        "web-tap-link 拨打客服电话注销 20\nwait-log \"open address: telprompt://4000000000\" 20\n"
        "web-tap-link 我再想想 20\nwait-log 来自网页：back:// 20\n"
        "wait-for WebViews/WebViewPage hidden 20\n" +
        Shot("settings-destroy-hidden.png") + "tap " + kClose +
        "\nwait-for UI/BannerCanvas/WebPanel gone 5\nwait-for " + kClose +
        " gone 5\ntap UI/LoadingCanvas/Settings/Close\nwait-frames 5\n" + Shot("hall-after.png") +
        "quit\n");
    const int rc = app.Finish();
    ASSERT_EQ(rc, 0) << app.output();
    EXPECT_FALSE(pelumo::testing::has_sanitizer_report(app.output())) << app.output();

    const std::string log = ReadAll(dir.file("app.log"));
    EXPECT_NE(log.find("[I] 尝试注销账号"), std::string::npos);
    EXPECT_NE(log.find("cur URL:" + server.url() + "web/cs/index.html?uid="), std::string::npos);
    // The server saw the seven parameters of the service page, with the token masked.
    const std::string server_log = ReadAll(dir.file("server.log"));
    const auto at = server_log.find("GET /web/cs/index.html 200");
    ASSERT_NE(at, std::string::npos) << server_log;
    const std::string line = server_log.substr(at, server_log.find('\n', at) - at);
    for (const char* field :
         {"uid=", "token=***", "client_version=1", "package_name=com.pelumo.reader", "channel=wyx",
          "isFrom=appshell", "activeSceneName=Home"})
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;

    // The token the app holds is in no log and no file but the secret store.
    pelumo::PlatformOptions options;
    options.folders = {dir.file("data"), dir.file("cache")};
    options.headless = true;
    std::string error;
    auto platform = pelumo::Platform::open(options, error);
    ASSERT_TRUE(platform) << error;
    const std::string token = platform->secrets().get_string("com.pelumo.reader_token");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(server_log.find(token), std::string::npos);
    EXPECT_EQ(app.output().find(token), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "secrets.bin")
            continue;
        EXPECT_EQ(ReadAll(entry.path()).find(token), std::string::npos) << entry.path();
    }
    for (const char* shot : {"consent-privacy.html.png", "signin-privacy.html.png",
                             "hall-service.png", "settings-destroy.png"})
        EXPECT_GT(fs::file_size(kShots / shot), 10000u) << shot;
}

}  // namespace
