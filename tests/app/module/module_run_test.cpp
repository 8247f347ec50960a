// The logic as a downloaded code module, in the real app against the reference server: the
// module form starts with the same start-up lines as the linked form and reaches the hall; a
// module the configured key did not sign is refused with its cause and the linked logic starts;
// no loadable copy of the module is ever written under the data or cache folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_app.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using pelumo::testing::ReferenceServer;
using pelumo::testing::ScriptedApp;
using pelumo::testing::TempDir;

const std::string kStart = "UI/DefaultCanvas/LocalLaunch";
const std::string kSignIn = "UI/DefaultCanvas/FastLogin";
const std::string kHall = "UI/DefaultCanvas/ReadHall";
const std::string kPhone = "13800000002";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ModuleKey() {
    std::string key;
    std::ifstream(fs::path(PELUMO_BINARY_DIR) / "signing" / "dev.key.pub") >> key;
    return key;
}

// The bootstrap's own lines, in order.
std::vector<std::string> StartupLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        for (const char* mark :
             {"Output Debug Version Key", "加载管理器-", "GameLauch", "登录结束"})
            if (line.find(mark) != std::string::npos)
                lines.push_back(line);
    }
    return lines;
}

// Whether a file below `dir` starts like a loadable library.
bool HoldsALoadableLibrary(const fs::path& dir) {
    if (!fs::exists(dir))
        return false;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        char magic[4] = {};
        std::ifstream(e.path(), std::ios::binary).read(magic, 4);
        if (std::string(magic, 4) ==
            "\x7f"
            "ELF")
            return true;
    }
    return false;
}

class ModuleRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (ModuleKey().empty())
            GTEST_SKIP() << "the content build made no signing key";
        ASSERT_TRUE(server.started());
    }
    // To the sign-in panel from an empty data folder. The waits are in simulated seconds, which
    // the app runs through far faster than the content and the code module download in real
    // time (frames drawn in parts cost next to nothing): they are long on purpose.
    void ToSignIn(ScriptedApp& app) {
        app.Send("wait-for " + kStart + "/AgreeDialog/First/Confirm visible 600\ntap " + kStart +
                 "/AgreeDialog/First/Confirm\nwait-for " + kStart +
                 "/Logo/StartBtn visible 600\ntap " + kStart + "/Logo/StartBtn\nwait-for " +
                 kSignIn + "/InputPhoneDialog/ButtonNext visible 3000");
    }
    TempDir dir;
    ReferenceServer server{dir.path()};
};

TEST_F(ModuleRun, TheModuleFormStartsLikeTheLinkedFormAndReachesTheHall) {
    TempDir linked_dir;
    {
        ScriptedApp linked(linked_dir.path(), server.url(), "pelumo.log",
                           {"--code-loading", "linked"});
        ToSignIn(linked);
        linked.Send("quit");
        ASSERT_EQ(linked.Finish(), 0) << linked.output();
    }
    ScriptedApp app(dir.path(), server.url(), "pelumo.log",
                    {"--code-loading", "module", "--module-key", ModuleKey()});
    ToSignIn(app);
    app.Send("type " + kSignIn + "/InputPhoneDialog/PhoneInput/IFPhone " + kPhone + "\ntap " +
             kSignIn + "/InputPhoneDialog/agree/Toggle\ntap " + kSignIn +
             "/InputPhoneDialog/ButtonNext\nwait-for " + kSignIn +
             "/VCodeDialog/Login visible 600\ntree " + kSignIn + "/VCodeDialog/Login");
    ASSERT_TRUE(app.ReadUntil(kSignIn + "/VCodeDialog/Login +")) << app.output();
    const std::string code = server.LastCode(kPhone);
    ASSERT_FALSE(code.empty());
    app.Send("type " + kSignIn + "/VCodeDialog/VCInputGroup/inputVC " + code + "\ntap " + kSignIn +
             "/VCodeDialog/Login\nwait-for " + kHall +
             "/HallRoot/Top/classbtn1 visible 3000\nquit");
    EXPECT_EQ(app.Finish(), 0) << app.output();
    EXPECT_FALSE(pelumo::testing::has_sanitizer_report(app.output()));

    const std::string log = ReadAll(dir.path() / "pelumo.log");
    EXPECT_NE(log.find("[W] 加载热更代码"), std::string::npos);
    EXPECT_EQ(log.find("the code module is not used"), std::string::npos) << log;
    const auto module_lines = StartupLines(log);
    auto linked_lines = StartupLines(ReadAll(linked_dir.path() / "pelumo.log"));
    ASSERT_GE(module_lines.size(), linked_lines.size());
    EXPECT_EQ(
        std::vector<std::string>(module_lines.begin(),
                                 module_lines.begin() + static_cast<long>(linked_lines.size())),
        linked_lines);
    EXPECT_FALSE(HoldsALoadableLibrary(dir.path() / "data"));
    EXPECT_FALSE(HoldsALoadableLibrary(dir.path() / "cache"));
}

TEST_F(ModuleRun, AModuleTheKeyDidNotSignIsRefusedAndTheLinkedLogicStarts) {
    // Any other key: the pack's module was signed with the build's own.
    const std::string other(64, 'a');
    ScriptedApp app(dir.path(), server.url(), "pelumo.log",
                    {"--code-loading", "module", "--module-key", other});
    ToSignIn(app);
    app.Send("quit");
    EXPECT_EQ(app.Finish(), 0) << app.output();
    const std::string log = ReadAll(dir.path() / "pelumo.log");
    EXPECT_NE(log.find("the code module is not used: the signature does not match"),
              std::string::npos)
        << log;
    EXPECT_EQ(StartupLines(log).empty(), false) << "the linked logic started";
}

}  // namespace
