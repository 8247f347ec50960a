// The whole app, headless on the simulated clock, against the reference server on a free loopback
// port, from an empty data folder: consent, the start screen's logo page, start, the sign-in panel;
// a number that is not a mobile number sends nothing; a code request shows the code step counting
// down from 50; a wrong code shows the failure and the number step; the right code (read from the
// server's development endpoint while the app waits) signs in behind the curtain. A second run
// confirms the stored sign-in without the panel; after the server forgets the gateway token a
// third run shows "登录过期，请重新登录" and clears only that token. No token reaches a log or
// the plain settings. Screenshots go to <build>/test-output/signin/.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "support/run_process.h"
#include "support/scripted_app.h"

namespace {

namespace fs = std::filesystem;
using pelumo::testing::BackgroundProcess;
using pelumo::testing::ScriptedApp;
using pelumo::testing::TempDir;

const fs::path kBin = fs::path(PELUMO_BINARY_DIR) / "bin";
const fs::path kShots = fs::path(PELUMO_BINARY_DIR) / "test-output" / "signin";
const std::string kStart = "UI/DefaultCanvas/LocalLaunch";
const std::string kPanel = "UI/DefaultCanvas/FastLogin";
const std::string kDialog = "UI/PopupCanvas/DialogView";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SigninRun : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{(kBin / "pelumo-server").string(), "--listen", "127.0.0.1:0",
                                     "--db", dir_.file("server.sqlite"), "--content",
                                     (fs::path(PELUMO_BINARY_DIR) / "content").string(), "--web",
                                     (fs::path(PELUMO_SOURCE_DIR) / "server" / "web").string(),
                                     "--dev-codes"},
            dir_.file("server.log"));
        ASSERT_TRUE(server_->started());
        const std::string first = server_->read_line();
        ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
        port_ = std::stoi(first.substr(first.rfind(':') + 1));
        fs::create_directories(kShots);
    }
    std::unique_ptr<ScriptedApp> Start(const std::string& log_name) {
        return std::make_unique<ScriptedApp>(std::vector<std::string>{
            (kBin / "pelumo").string(), "--headless", "--fixed-dt", "0.02", "--server",
            "http://127.0.0.1:" + std::to_string(port_) + "/", "--data-dir", dir_.file("data"),
            "--cache-dir", dir_.file("cache"), "--log", dir_.file(log_name), "--script", "-"});
    }
    std::string LastCode(const std::string& phone) {
        httplib::Client client("127.0.0.1", port_);
        auto reply = client.Get("/dev/last-code?phone=" + phone);
        return reply && reply->status == 200 ? reply->body : "";
    }
    // The stored tokens of the data folder (gateway, logic server).
    std::pair<std::string, std::string> StoredTokens() {
        pelumo::PlatformOptions options;
        options.folders = {dir_.file("data"), dir_.file("cache")};
        options.headless = true;
        std::string error;
        auto platform = pelumo::Platform::open(options, error);
        EXPECT_TRUE(platform) << error;
        if (!platform)
            return {};
        return {platform->secrets().get_string("com.pelumo.reader_token"),
                platform->secrets().get_string("logic_Token")};
    }
    void ForgetGatewayTokens() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir_.file("server.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DELETE FROM tokens WHERE kind = 1", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    TempDir dir_;
    std::unique_ptr<BackgroundProcess> server_;
    int port_ = 0;
};

std::string Shot(const char* name) {
    return "screenshot " + (kShots / name).string();
}

TEST_F(SigninRun, SignsInWithACodeThenKeepsTheSignInUntilTheServerForgetsIt) {
    const std::string F = kPanel;
    auto app = Start("run1.log");
    app->Send("wait-for " + kStart + "/AgreeDialog/First visible 30\nwait-frames 2\ntap " + kStart +
              "/AgreeDialog/First/Confirm\nwait-for " + kStart + "/Logo visible\nwait-frames 2\n" +
              Shot("logo.png") + "\ntap " + kStart + "/Logo/StartBtn\nwait-for " + F +
              " visible 60\nwait-frames 5\n" + Shot("signin-number.png"));
    // A number whose second digit is 2 sends nothing.
    app->Send("type " + F + "/InputPhoneDialog/PhoneInput/IFPhone 12812345678\ntap " + F +
              "/InputPhoneDialog/agree/Toggle\ntap " + F +
              "/InputPhoneDialog/ButtonNext\nwait-log 请输入手机号码 2\nwait-frames 20\nwait-for " +
              F + "/VCodeDialog hidden 0.1");
    // A valid number: the code step, counting down from 50; a wrong code brings the number back.
    app->Send("type " + F + "/InputPhoneDialog/PhoneInput/IFPhone 13812345678\ntap " + F +
              "/InputPhoneDialog/ButtonNext\nwait-for " + F +
              "/VCodeDialog visible 10\nwait 1.05\nexpect-text " + F +
              "/VCodeDialog/CountdownText 50s后重新获取验证码\n" + Shot("signin-code.png") +
              "\ntype " + F + "/VCodeDialog/VCInputGroup/inputVC 12345\ntap " + F +
              "/VCodeDialog/Login\nwait-for " + kDialog + " visible 10\nexpect-text " + kDialog +
              "/BGImage/ContentText 登录失败,验证码错误或服务器异常\ntap " + kDialog +
              "/BGImage/ButtonGroupOne/ConfirmButton\nwait-for " + F +
              "/InputPhoneDialog visible 5\nwait-for " + kDialog + " gone 5");
    // Another number; once its code step shows, the test reads the code the server sent.
    app->Send("type " + F + "/InputPhoneDialog/PhoneInput/IFPhone 13912345678\ntap " + F +
              "/InputPhoneDialog/ButtonNext\nwait-for " + F + "/VCodeDialog visible 10\ntree " + F +
              "/VCodeDialog/Login");
    ASSERT_TRUE(app->ReadUntil(F + "/VCodeDialog/Login +")) << app->output();
    const std::string code = LastCode("13912345678");
    ASSERT_EQ(code.size(), 6u);
    app->Send("type " + F + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " + F +
              "/VCodeDialog/Login\nwait-log 向服务器请求登录 5\nwait 0.5\n" +
              Shot("curtain-closing.png") + "\nwait-log 遮挡完成，准备干活 20\nquit");
    ASSERT_EQ(app->Finish(), 0) << app->output();

    const auto [gate, logic] = StoredTokens();
    ASSERT_FALSE(gate.empty());
    ASSERT_FALSE(logic.empty());
    const std::string log1 = ReadAll(dir_.file("run1.log"));
    EXPECT_NE(log1.find("[E] 登录结束"), std::string::npos);

    // The same data folder: the stored sign-in is confirmed without the sign-in panel.
    app = Start("run2.log");
    app->Send("wait-for " + kStart + "/Logo visible 30\ntap " + kStart +
              "/Logo/StartBtn\nwait-log 遮挡完成，准备干活 60\ntree UI/DefaultCanvas\nquit");
    ASSERT_EQ(app->Finish(), 0) << app->output();
    EXPECT_EQ(app->output().find(F), std::string::npos) << app->output();

    // The server forgets the gateway token: expired, and only that token is cleared.
    ForgetGatewayTokens();
    app = Start("run3.log");
    app->Send("wait-for " + kStart + "/Logo visible 30\ntap " + kStart +
              "/Logo/StartBtn\nwait-for " + kDialog + " visible 60\nexpect-text " + kDialog +
              "/BGImage/ContentText 登录过期，请重新登录\ntap " + kDialog +
              "/BGImage/ButtonGroupOne/ConfirmButton\nwait-for " + F +
              " visible 10\nwait-log 打开快速登录界面 1\nquit");
    ASSERT_EQ(app->Finish(), 0) << app->output();
    const auto [gateAfter, logicAfter] = StoredTokens();
    EXPECT_EQ(gateAfter, "");
    EXPECT_EQ(logicAfter, logic);

    const std::string settings = ReadAll(dir_.file("data/settings.json"));
    for (const char* name : {"run1.log", "run2.log", "run3.log"}) {
        const std::string log = ReadAll(dir_.file(name));
        EXPECT_EQ(log.find(gate), std::string::npos) << name;
        EXPECT_EQ(log.find(logic), std::string::npos) << name;
    }
    EXPECT_EQ(settings.find(gate), std::string::npos);
    EXPECT_EQ(settings.find(logic), std::string::npos);
    for (const char* shot :
         {"logo.png", "signin-number.png", "signin-code.png", "curtain-closing.png"})
        EXPECT_GT(fs::file_size(kShots / shot), 1000u) << shot;
}

}  // namespace
