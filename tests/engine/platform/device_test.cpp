/*
 * Exercises the device facts, the stored device id, quitting, opening addresses, network
 * reachability and the choice of data and cache folders. The tests work inside a temporary
 * directory, and building a second Device over the same directory stands for the next start of the
 * application. Reachability and folder choice are tested through functions that take the
 * interfaces or the environment as arguments, so their tables do not depend on the machine.
 * Problems are checked through captured log lines or returned error texts.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/platform/network_reachability.h"
#include "file_helpers.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

using testing::file_mode;
using testing::slurp;
using testing::spit;
using testing::TempDir;

// Only names the folders and creates neither, which lets a test run a Device whose data folder is
// missing.
Folders folders_in(const TempDir& dir) {
    return {dir / "data", dir / "cache"};
}

// Creates the data folder first, because the device id can only be kept if it exists. The default
// configuration has all its servers on loopback.
Device make_device(const TempDir& dir, AppConfig config = {}) {
    std::filesystem::create_directories(dir / "data");
    return Device(config, folders_in(dir), std::make_unique<HeadlessUrlOpener>());
}

TEST(Device, FactsComeFromTheConfiguration) {
    TempDir dir;
    AppConfig config;
    config.package_id = "org.example.reader";
    config.version = "2.3.45";
    Device d = make_device(dir, config);
    EXPECT_EQ(d.package_id(), "org.example.reader");
    EXPECT_EQ(d.version(), "2.3.45");
    EXPECT_EQ(d.platform(), PlatformKind::LinuxDesktop);
    EXPECT_EQ(platform_kind_name(d.platform()), "linux");
    EXPECT_EQ(platform_kind_name(PlatformKind::Android), "android");
    EXPECT_EQ(platform_kind_name(PlatformKind::IOS), "ios");
    EXPECT_EQ(d.data_folder(), dir / "data");
    EXPECT_EQ(d.cache_folder(), dir / "cache");
    EXPECT_EQ(make_device(dir).package_id(), "com.pelumo.reader");
}

// The id is 32 lowercase hexadecimal digits, stored with a final newline in a file only its owner
// can read or write. A second Device over the same folder must give the same id, and one over
// another folder a different one.
TEST(Device, IdIsMadeOnceAndKept) {
    TempDir dir, other;
    const std::string id = make_device(dir).device_id();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(make_device(dir).device_id(), id);
    EXPECT_EQ(slurp(dir / "data" / "device_id"), id + "\n");
    EXPECT_EQ(file_mode(dir / "data" / "device_id"), 0600u);
    EXPECT_NE(make_device(other).device_id(), id);
}

TEST(Device, DamagedIdFileIsReplaced) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    spit(dir / "data" / "device_id", "not an id");
    auto log = LogCapture::attach();
    const std::string id = make_device(dir).device_id();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(log->contains("does not hold a device id"));
    // The replacement was written back, so the next Device reads it and does not make yet another.
    EXPECT_EQ(make_device(dir).device_id(), id);
}

TEST(Device, IdThatCannotBeKeptIsStillGivenAndLogged) {
    TempDir dir;
    auto log = LogCapture::attach();
    // The data folder does not exist, so nothing can be written there.
    Device d(AppConfig{}, folders_in(dir), nullptr);
    // The caller gets a usable id even when writing fails; the failure shows only in the log.
    EXPECT_EQ(d.device_id().size(), 32u);
    EXPECT_TRUE(log->contains("the device id could not be kept"));
}

TEST(Device, QuitGoesThroughTheInstalledHandler) {
    TempDir dir;
    Device d = make_device(dir);
    auto log = LogCapture::attach();
    // With no handler installed, quitting just logs a line.
    d.quit();
    EXPECT_TRUE(log->contains("no way to quit"));
    int quits = 0;
    // The handler holds a reference to quits, so quits must outlive the last call.
    d.set_quit_handler([&] { ++quits; });
    d.quit();
    EXPECT_EQ(quits, 1);
}

TEST(Device, OpensOnlyAllowedAddressesHeadless) {
    TempDir dir;
    Device d = make_device(dir);
    auto log = LogCapture::attach();
    // The address is opened with its token, but the log line below must show the token's value
    // masked and leave uid readable.
    EXPECT_TRUE(d.open_url("https://127.0.0.1:8080/web/privacy.html?uid=7&token=s3cr3t"));
    EXPECT_FALSE(d.open_url("file:///etc/passwd"));
    EXPECT_TRUE(
        log->contains("open address: https://127.0.0.1:8080/web/privacy.html?uid=7&token=***"));
    EXPECT_FALSE(log->contains("s3cr3t"));
    // The cast is valid because make_device installs a HeadlessUrlOpener, which records addresses
    // instead of starting a browser. One entry means the refused file address never reached it.
    auto& headless = static_cast<HeadlessUrlOpener&>(d.url_opener());
    EXPECT_EQ(headless.opened().size(), 1u);
}

TEST(NetworkReachability, CountsOnlyInterfacesThatCanCarryTraffic) {
    // The three flags are: up, loopback, has an address.
    const NetInterface lo{"lo", true, true, true};
    const NetInterface eth{"eth0", true, false, true};
    const NetInterface eth_down{"eth0", false, false, true};
    const NetInterface eth_no_ip{"eth0", true, false, false};
    struct Case {
        std::vector<NetInterface> interfaces;
        bool loopback_counts;
        bool reachable;
    };
    // One interface that is up and has an address is enough. Loopback qualifies only when
    // loopback_counts is set, so {lo} gives false and then true, and a dead eth0 does not hide a
    // working one.
    const Case cases[] = {
        {{}, false, false},
        {{}, true, false},
        {{lo}, false, false},
        {{lo}, true, true},
        {{lo, eth}, false, true},
        {{lo, eth_down}, false, false},
        {{lo, eth_no_ip}, false, false},
        {{eth_down, eth}, false, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(network_reachable(cases[i].interfaces, cases[i].loopback_counts),
                  cases[i].reachable)
            << "case " << i;
    }
    // This machine has at least its loopback interface.
    bool has_lo = false;
    // Reads the real interfaces, so it asks only for what a Linux machine normally has.
    for (const auto& i : list_net_interfaces()) has_lo = has_lo || (i.loopback && i.up);
    EXPECT_TRUE(has_lo);
}

TEST(NetworkReachability, LoopbackCountsWhenEveryServerIsLocal) {
    TempDir dir;
    // Because loopback counts here, this holds on a machine without any outside network.
    EXPECT_TRUE(make_device(dir).network_reachable());  // the defaults are on loopback
}

TEST(Folders, FollowTheDesktopConventions) {
    TempDir dir;
    const std::string root = dir.path().string();
    struct Case {
        std::map<std::string, std::string> env;
        FolderChoice choice;
        std::string data;
        std::string cache;
    };
    // XDG variables win over HOME, but a relative or empty one is ignored. Folders given
    // explicitly win over both and are used without adding "pelumo". Expected paths are relative
    // to root.
    const Case cases[] = {
        {{{"HOME", root + "/home"}}, {}, "/home/.local/share/pelumo", "/home/.cache/pelumo"},
        {{{"HOME", root + "/home"},
          {"XDG_DATA_HOME", root + "/xd"},
          {"XDG_CACHE_HOME", root + "/xc"}},
         {},
         "/xd/pelumo",
         "/xc/pelumo"},
        {{{"HOME", root + "/home"}, {"XDG_DATA_HOME", "relative"}, {"XDG_CACHE_HOME", ""}},
         {},
         "/home/.local/share/pelumo",
         "/home/.cache/pelumo"},
        {{{"HOME", root + "/home"}, {"XDG_DATA_HOME", root + "/xd"}},
         {root + "/given-data/", root + "/given-cache"},
         "/given-data",
         "/given-cache"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& env = cases[i].env;
        // Stands in for the process environment, and keeps a variable that is not set (nullopt)
        // apart from one set to an empty string.
        FoldersResult r = prepare_folders(cases[i].choice, [&](const char* name) {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        ASSERT_TRUE(r.folders) << "case " << i << ": " << r.error;
        // The trailing slash of "given-data/" has to be gone, because paths with and without it
        // compare unequal.
        EXPECT_EQ(r.folders->data, root + cases[i].data) << "case " << i;
        EXPECT_EQ(r.folders->cache, root + cases[i].cache) << "case " << i;
        // The test never creates root/home, so the parents must be made too. The third case meets
        // the folders of the first, so existing ones must be accepted.
        EXPECT_TRUE(std::filesystem::is_directory(r.folders->data));
        EXPECT_TRUE(std::filesystem::is_directory(r.folders->cache));
        EXPECT_EQ(file_mode(r.folders->data), 0700u) << "case " << i;
    }
}

TEST(Folders, ProblemsAreReportedNotIgnored) {
    TempDir dir;
    spit(dir / "file", "x");
    // A regular file stands where the data folder should be, and the error must name it.
    FoldersResult r = prepare_folders({(dir / "file").string(), (dir / "cache").string()});
    EXPECT_FALSE(r.folders);
    EXPECT_NE(r.error.find("file"), std::string::npos);
}

}  // namespace
}  // namespace pelumo
