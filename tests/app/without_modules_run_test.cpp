// The app as installed without its optional modules (lib/libpelumo-*.so lost from a package):
// only the program, the engine's library and the built-in content. It starts and shows the
// consent dialog; its first request (the catalogue check on the logo page) fails with a log line
// naming the missing HTTP module, the start screen reports the failed check, nothing crashes, and
// quitting from there exits with status 0 and no sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/scripted_app.h"

namespace {

namespace fs = std::filesystem;
using pelumo::testing::built_program;
using pelumo::testing::ReferenceServer;
using pelumo::testing::ScriptedApp;
using pelumo::testing::TempDir;

// A hard link where the file system allows one (the test build's files are large), else a copy.
void place(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to);
}

TEST(WithoutModules, TheAppStartsReportsTheFailedRequestAndQuitsCleanly) {
    TempDir dir;
    ReferenceServer server(dir.path());
    ASSERT_TRUE(server.started());
    const fs::path built = built_program("pelumo").parent_path().parent_path();
    const fs::path installed = dir.path() / "installed";
    place(built / "bin" / "pelumo", installed / "bin" / "pelumo");
    place(built / "lib" / "libpelumo-engine.so", installed / "lib" / "libpelumo-engine.so");
    fs::create_directory_symlink(built / "builtin-content", installed / "builtin-content");

    ScriptedApp app({"/usr/bin/env", "LD_LIBRARY_PATH=" + (installed / "lib").string(),
                     (installed / "bin" / "pelumo").string(), "--headless", "--fixed-dt", "0.02",
                     "--server", server.url(), "--data-dir", (dir.path() / "data").string(),
                     "--cache-dir", (dir.path() / "cache").string(), "--script", "-"});
    const std::string start = "UI/DefaultCanvas/LocalLaunch";
    app.Send("wait-for " + start + "/AgreeDialog/First/Confirm visible 60\ntap " + start +
             "/AgreeDialog/First/Confirm\nwait-for " + start + "/Logo/StartBtn visible 60\ntap " +
             start + "/Logo/StartBtn\nwait-log 检查更新失败 60\nwait 1\ntree " + start);
    ASSERT_TRUE(app.ReadUntil(start + " +")) << app.output();
    app.Send("quit");
    EXPECT_EQ(app.Finish(), 0) << app.output();
    EXPECT_FALSE(pelumo::testing::has_sanitizer_report(app.output())) << app.output();
    const std::string logged =
        "[E] HTTP client: HTTP is not available: the module libpelumo-curl.so is not installed "
        "beside the engine; every request fails";
    EXPECT_NE(app.output().find(logged), std::string::npos) << app.output();
    EXPECT_NE(app.output().find("the module libpelumo-curl.so is not installed beside the engine"),
              app.output().rfind("the module libpelumo-curl.so is not installed beside the engine"))
        << "the failed catalogue request names the cause too";
}

}  // namespace
