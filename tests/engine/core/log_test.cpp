/*
 * Checks how messages become single lines, how a capture records them, and how a file sink stores
 * them when several threads log. Log is shared by the whole process, so tests turn its stderr
 * output off for the duration and on again at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

TEST(LogFormat, LevelsAndLineBreaks) {
    struct Case {
        LogLevel level;
        const char* message;
        const char* line;
    };
    // A line break turns into a backslash and an n, so one message stays one line. A carriage
    // return with line feed counts as one break, and an empty message keeps its prefix.
    const Case cases[] = {
        {LogLevel::Info, "本地启动", "[I] 本地启动"},
        {LogLevel::Warning, "加载热更代码", "[W] 加载热更代码"},
        {LogLevel::Error, "two\nlines", "[E] two\\nlines"},
        {LogLevel::Error, "crlf\r\nend", "[E] crlf\\nend"},
        {LogLevel::Info, "", "[I] "},
    };
    for (const auto& c : cases) EXPECT_EQ(format_log_line(c.level, c.message), c.line);
}

TEST(LogCapture, SeesLinesWhileAttachedOnly) {
    Log::set_stderr(false);
    {
        auto capture = LogCapture::attach();
        Log::info("one");
        Log::error("two");
        EXPECT_EQ(capture->messages(), (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(capture->entries()[1].level, LogLevel::Error);
        EXPECT_EQ(capture->count("o"), 2u);
        // find returns the position of a message, not of a character; its second argument is the
        // position to start from, so "one" at 0 is missed when starting at 1.
        EXPECT_EQ(capture->find("two"), 1u);
        EXPECT_EQ(capture->find("one", 1), std::string::npos);
    }
    auto later = LogCapture::attach();
    Log::info("three");
    EXPECT_EQ(later->size(), 1u);
    Log::set_stderr(true);
}

// Only two lines are kept, yet size counts all three and "c" keeps position 2. A position
// remembered earlier thus still fits after older lines go.
TEST(LogCapture, PositionsStayValidWhenOldLinesAreDropped) {
    Log::set_stderr(false);
    auto capture = LogCapture::attach(2);
    Log::info("a");
    Log::info("b");
    Log::info("c");
    EXPECT_EQ(capture->size(), 3u);
    EXPECT_EQ(capture->find("c"), 2u);
    EXPECT_EQ(capture->find("a"), std::string::npos);
    Log::set_stderr(true);
}

// Four threads write 100 messages each. Comparing every line in full would expose text mixed
// between threads, and the count of 400 would expose lost or split messages.
TEST(LogFile, WritesOneLinePerMessageFromManyThreads) {
    Log::set_stderr(false);
    const pelumo::testing::TempDir dir;
    const auto path = dir / "log_test.log";
    {
        auto sink = std::make_shared<FileSink>(path.string());
        ASSERT_TRUE(sink->ok());
        Log::add_sink(sink);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < 100; ++i) Log::warn("from a worker\nsecond part");
            });
        }
        for (auto& th : threads) th.join();
        // Removed, and the local pointer released, before the file is read back.
        Log::remove_sink(sink);
    }
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        EXPECT_EQ(line, "[W] from a worker\\nsecond part");
        ++n;
    }
    EXPECT_EQ(n, 400);
    Log::set_stderr(true);
}

}  // namespace
}  // namespace pelumo
