/*
 * Runs the app as a separate process with a script of commands and judges it by its exit code, its
 * output and the screenshot it writes. A script that runs through exits with 0, a failing command
 * stops it with 1, and a bad option gives 2. Each run gets a temporary folder of its own for data,
 * cache, log and script, so no state passes from one run to another. Most runs use the sample
 * scene, whose counter starts at 0; the last test leaves it out to reach the start scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_process.h"

namespace pelumo {
namespace {

using testing::run_process;
using testing::TempDir;

// Runs the real app headless on the simulated clock with a script on standard input.
// "@DIR@" in the script stands for the test's folder.
testing::ProcessResult run_app(const TempDir& dir, std::string script) {
    // The 5 is the length of "@DIR@". The search starts over after each replacement, which ends
    // because the folder's path does not contain the mark itself.
    for (auto at = script.find("@DIR@"); at != std::string::npos; at = script.find("@DIR@")) {
        script.replace(at, 5, dir.path());
    }
    // The script goes into a file in the test's folder and is passed by its path; the form that
    // reads standard input has its own test below.
    return run_process({PELUMO_APP, "--headless", "--sample-scene", "--fixed-dt", "0.02",
                        "--data-dir", dir.file("data"), "--cache-dir", dir.file("cache"), "--log",
                        dir.file("run.log"), "--script", dir.write("run.script", script)});
}

// The second tap hits the label inside the button and must still count, giving 2; press and
// release together make the third. The tap after quit names a missing object, so exit code 0 also
// proves that quit ends the script at once.
TEST(PelumoRun, TapsThroughTheSampleScene) {
    TempDir dir;
    const auto r = run_app(dir, R"(wait-for UI/CountButton visible
tap UI/CountButton
tap UI/CountButton/Label
expect-text UI/Counter 2
wait-log "sample: tapped 2"
press UI/CountButton
release
expect-text UI/Counter 3
tree UI/CountButton
screenshot @DIR@/shots/sample.png
quit
tap UI/Missing
)");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("UI/CountButton + Image Button"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("UI/CountButton/Label + Text"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("was reached"), std::string::npos) << r.output;
    std::ifstream png(dir.file("shots/sample.png"), std::ios::binary);
    // Zeroed so that a missing screenshot leaves no "PNG" to find. A PNG file has those letters in
    // bytes 1 to 3, after one non-text byte.
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << "no screenshot written";
}

TEST(PelumoRun, PropsPrintsWhatATestNeedsToSeeAndExpectPropChecksIt) {
    TempDir dir;
    const auto r = run_app(dir, R"(wait-for UI/CountButton visible
tap UI/CountButton
props UI/Counter
props UI/CountButton
props UI/HiddenButton
expect-prop UI/Counter text 1
expect-prop UI/HiddenButton active false
quit
)");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("UI/Counter rect="), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" active=true text=\"1\" color=#"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("UI/CountButton rect="), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" sprite="), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("UI/HiddenButton rect="), std::string::npos) << r.output;

    // Each case starts a new app without a tap, which is why the counter shows "0" here and not
    // the 1 from the run above.
    const struct {
        const char* script;
        const char* reason;
    } failing[] = {
        {"expect-prop UI/Counter text 7\n", "UI/Counter has text \"0\", expected \"7\""},
        {"expect-prop UI/Counter scroll 1\n", "UI/Counter has no property scroll"},
        {"props UI/Missing\n", "no object at UI/Missing"},
        {"expect-prop UI/Counter\n", "usage: expect-prop PATH KEY VALUE"},
    };
    for (const auto& c : failing) {
        TempDir d;
        const auto f = run_app(d, c.script);
        EXPECT_EQ(f.exit_code, 1) << c.script << f.output;
        EXPECT_NE(f.output.find(c.reason), std::string::npos) << c.script << f.output;
    }
}

TEST(PelumoRun, AnIndexedSegmentPicksOneOfTheSameNamedChildren) {
    TempDir dir;
    // Indexes count from 0, so [0] on an only child names the same object as the plain path.
    const auto r = run_app(dir, R"(wait-for UI/CountButton visible
tap UI[0]/CountButton[0]
expect-prop UI/Counter[0] text 1
quit
)");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // An index past the last child, one that is no number, an empty one and an unclosed bracket
    // are all reported as a missing object, with the path as it was written.
    for (const char* path : {"UI/Counter[1]", "UI/Counter[x]", "UI/Counter[]", "UI/Counter[0"}) {
        TempDir d;
        const auto f = run_app(d, std::string("props ") + path + "\n");
        EXPECT_EQ(f.exit_code, 1) << path << f.output;
        EXPECT_NE(f.output.find(std::string("no object at ") + path), std::string::npos)
            << path << f.output;
    }
}

TEST(PelumoRun, FailingCommandsNameTheLineAndTheReason) {
    struct Case {
        const char* script;
        const char* reason;
    };
    // Script lines count from 1, and the two-line cases show that the failing line is named, not
    // the first. In the fourth, the tap has already raised the counter to 1. The timeouts are
    // short because the awaited event never comes.
    const Case cases[] = {
        {"tap UI/Missing\n", "script line 1: no object at UI/Missing"},
        {"wait 0.1\ntap UI/HiddenButton\n", "script line 2: UI/HiddenButton is hidden"},
        {"tap UI/CoveredButton\n", "script line 1: UI/CoveredButton is covered by UI/Cover"},
        {"tap UI/CountButton\nexpect-text UI/Counter 5\n",
         "script line 2: UI/Counter shows \"1\", expected \"5\""},
        {"wait-for UI/Cover gone 0.5\n", "script line 1: timed out"},
        {"wait-log never-written 0.2\n", "script line 1: timed out"},
        {"tap\n", "script line 1: usage: tap PATH"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto r = run_app(dir, c.script);
        EXPECT_EQ(r.exit_code, 1) << c.script << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.script << r.output;
    }
    // A covered or hidden button never fires, also not through a failing tap.
    TempDir dir;
    // "was reached" would be the trace of a button that fired, so its absence matters here, while
    // the failing exit code is covered by the table above.
    const auto r = run_app(dir, "tap UI/CoveredButton\n");
    EXPECT_EQ(r.output.find("was reached"), std::string::npos) << r.output;
}

TEST(PelumoRun, ScriptFromStandardInputAndBadOptions) {
    TempDir dir;
    // "-" makes the app read the script from standard input, which is the second argument of
    // run_process.
    const auto r =
        run_process({PELUMO_APP, "--headless", "--sample-scene", "--fixed-dt", "0.02", "--data-dir",
                     dir.file("data"), "--cache-dir", dir.file("cache"), "--script", "-"},
                    "tap UI/CountButton\nexpect-text UI/Counter 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // Bad usage has its own code, 2, so a caller can tell it from a script that failed with 1.
    const auto bad = run_process({PELUMO_APP, "--fixed-dt", "zero"});
    EXPECT_EQ(bad.exit_code, 2) << bad.output;
    const auto help = run_process({PELUMO_APP, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("--script"), std::string::npos);
}

}  // namespace
}  // namespace pelumo

namespace pelumo {
namespace {

// The host's messages reach the bridge object of the start scene through `host-msg`.
TEST(PelumoRun, HostMessagesReachTheBridge) {
    testing::TempDir dir;
    // The first message must show up in the log and the second, which is not JSON, must be dropped
    // with a log line but without failing the script.
    const auto r = testing::run_process(
        {PELUMO_APP, "--headless", "--fixed-dt", "0.02", "--data-dir", dir.file("data"),
         "--cache-dir", dir.file("cache"), "--script",
         dir.write("run.script",
                   "host-msg TipJsonMsg {\"MsgTypeID\":102,\"StrValue\":\"x\"}\n"
                   "wait-log TipJsonMSg 1\n"
                   "host-msg TipJsonMsg not-json\n"
                   "wait-log \"host message dropped\" 1\n"
                   "host-msg NoSuchMethod x\n")});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("script line 5:"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace pelumo
