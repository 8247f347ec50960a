// The real app, headless on the simulated clock, from an empty data folder against the reference
// server on a free loopback port: consent first, the logo page, the back key's dialogs, the
// catalogue update and the hand-over to the logic; then a second run on the same folder.
// Screenshots of the consent dialog, the logo page and the bar are kept in
// <build>/test-output/startup/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_process.h"

namespace pelumo {
namespace {

namespace fs = std::filesystem;
using testing::BackgroundProcess;
using testing::run_process;
using testing::TempDir;

const fs::path kBin = fs::path(PELUMO_BINARY_DIR) / "bin";
const fs::path kShots = fs::path(PELUMO_BINARY_DIR) / "test-output" / "startup";
const std::string kScreen = "UI/DefaultCanvas/LocalLaunch";

std::string read_all(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

class StartupRun : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{(kBin / "pelumo-server").string(), "--listen", "127.0.0.1:0",
                                     "--db", dir_.file("server.sqlite"), "--content",
                                     content_dir().string(), "--web",
                                     (fs::path(PELUMO_SOURCE_DIR) / "server" / "web").string()},
            dir_.file("server.log"));
        ASSERT_TRUE(server_->started());
        const std::string first = server_->read_line();
        ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
        url_ = "http://" + first.substr(std::string("listening on ").size()) + "/";
        fs::create_directories(kShots);
    }

    // The content pack the server serves.
    virtual fs::path content_dir() { return fs::path(PELUMO_BINARY_DIR) / "content"; }

    // One run of the app with `script` ("@S@" stands for the start screen's path, "@SHOTS@" for
    // the screenshot folder); the log is kept in `log_name`.
    testing::ProcessResult run(std::string script, const std::string& log_name) {
        replace_all(script, "@S@", kScreen);
        replace_all(script, "@SHOTS@", kShots.string());
        return run_process({(kBin / "pelumo").string(), "--headless", "--fixed-dt", "0.02",
                            "--server", url_, "--data-dir", dir_.file("data"), "--cache-dir",
                            dir_.file("cache"), "--log", dir_.file(log_name), "--script",
                            dir_.write(log_name + ".script", script)});
    }

    TempDir dir_;
    std::unique_ptr<BackgroundProcess> server_;
    std::string url_;
};

TEST_F(StartupRun, FromAnEmptyDataFolderToTheLogicAndBack) {
    const auto first = run(R"(wait-for @S@/AgreeDialog/First visible
frame-stats
wait-frames 2
screenshot @SHOTS@/consent.png
tap @S@/AgreeDialog/First/Confirm
wait-for @S@/Logo visible
wait-frames 2
screenshot @SHOTS@/logo.png
key back
wait-for UI/PopupCanvas/DialogView visible
tap UI/PopupCanvas/DialogView/BGImage/ButtonGroupTwo/CancelButton
wait-for UI/PopupCanvas/DialogView gone
tap @S@/Logo/StartBtn
screenshot @SHOTS@/bar-checking.png
wait-log "Output Debug Version Key:22_09_06_1002"
wait-frames 2
screenshot @SHOTS@/bar-done.png
key back
key back
wait-frames 2
tree UI/PopupCanvas
quit
)",
                           "run1.log");
    ASSERT_EQ(first.exit_code, 0) << first.output;
    // The start screen's content is read while the window opens and no frame of an empty screen
    // comes before it: the first frame presented already shows the consent dialog.
    EXPECT_NE(first.output.find("frames presented=1 "), std::string::npos) << first.output;
    EXPECT_EQ(count(first.output, "UI/PopupCanvas/DialogView +"), 2u) << first.output;
    for (const char* shot : {"consent.png", "logo.png", "bar-checking.png", "bar-done.png"})
        EXPECT_GT(fs::file_size(kShots / shot), 1000u) << shot;

    const std::string log = read_all(dir_.file("run1.log"));
    EXPECT_NE(log.find("[I] 同意了隐私"), std::string::npos);
    EXPECT_NE(read_all(dir_.file("data/settings.json")).find(R"("PeLumo_PrivateStatus": "true")"),
              std::string::npos);
    EXPECT_EQ(count(log, "[E] press ESCAPE"), 3u);
    // The served catalogue is new to this data folder: it is updated before the hand-over.
    const auto order = std::vector<std::string>{
        "[I] 本地启动",
        "[E] 需要更新:1等待更新完成name is：content",
        "[I] Update:content",
        "[E] Update End，Try To Do Next",
        "[E] status is Downloading Over...",
        "[I] DownLoad End",
        "[W] 加载热更代码",
        "[E] Output Debug Version Key:22_09_06_1002",
    };
    std::size_t at = 0;
    for (const auto& line : order) {
        const auto found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " (in order) missing from\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("Update Failed!!!"), std::string::npos);

    // The eleven managers in the order of the table, then the bootstrap's last step.
    const std::vector<std::string> managers = {
        "AudioManager",  "ControllerManager", "DataManager",        "DynamicSourceManager",
        "LoaderManager", "NetManager",        "PlayerInputManager", "SceneLoadManager",
        "TimeManager",   "UIPanelManager",    "UIViewManager"};
    std::vector<std::string> found;
    for (const auto& line : lines_of(log)) {
        const auto p = line.find("加载管理器-Hotfix.Manager.");
        if (p != std::string::npos)
            found.push_back(line.substr(p + std::string("加载管理器-Hotfix.Manager.").size()));
    }
    EXPECT_EQ(found, managers) << log;
    EXPECT_NE(log.find("GameLauch", log.find("加载管理器-Hotfix.Manager.UIViewManager")),
              std::string::npos)
        << "the bootstrap did not reach its last step after every Start";
    EXPECT_NE(log.find("[I] Hotfix ApplicationQuit"), std::string::npos);

    // The same data folder again: consent is remembered and the catalogue is current.
    const auto second = run(R"(wait-for @S@/Logo visible
tree @S@/AgreeDialog
tap @S@/Logo/StartBtn
wait-log "Output Debug Version Key:22_09_06_1002"
expect-text @S@/LocalLoadingTF/LoadingPerText 100%
wait 1
quit
)",
                            "run2.log");
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_NE(second.output.find(kScreen + "/AgreeDialog -"), std::string::npos) << second.output;
    const std::string log2 = read_all(dir_.file("run2.log"));
    EXPECT_NE(log2.find("[E] 不需要更新"), std::string::npos) << log2;
    EXPECT_EQ(log2.find("需要更新:"), std::string::npos);
}

// A server whose every bundle fails its hash (same size, one byte changed): the start must not
// hand over to a logic that cannot load its class table, nor sit silent. It shows the dialog with
// the cause, its retry checks again and fails the same way, and quitting from there is clean.
class DamagedContentRun : public StartupRun {
protected:
    fs::path content_dir() override {
        const fs::path copy = dir_.file("content");
        fs::copy(fs::path(PELUMO_BINARY_DIR) / "content", copy, fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(copy / "bundles")) {
            std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(-1, std::ios::end);
            const char last = static_cast<char>(file.get());
            file.seekp(-1, std::ios::end);
            file.put(static_cast<char>(last ^ 0x01));
        }
        return copy;
    }
};

TEST_F(DamagedContentRun, BundlesThatFailTheirHashShowTheCauseAndARetry) {
    const auto result = run(R"(wait-for @S@/AgreeDialog/First visible
tap @S@/AgreeDialog/First/Confirm
wait-for @S@/Logo visible
tap @S@/Logo/StartBtn
wait-for @S@/Retry visible 60
wait-frames 2
screenshot @SHOTS@/content-failed.png
tap @S@/Retry/RetryBtn
wait-for @S@/Retry hidden 10
wait-for @S@/Retry visible 60
quit
)",
                            "damaged.log");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    const std::string log = read_all(dir_.file("damaged.log"));
    EXPECT_EQ(count(log, "the content the start needs did not load"), 2u) << log;
    EXPECT_NE(log.find("SHA-256 does not match the catalogue"), std::string::npos) << log;
    EXPECT_EQ(log.find("加载热更代码"), std::string::npos) << "handed over: " << log;
}

}  // namespace
}  // namespace pelumo
