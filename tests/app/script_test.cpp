/*
 * Checks two text parsers directly, with no app, window or server started. Script text goes
 * through parse_script, which returns a list of commands, each with its line number and a typed
 * action, next to a list of errors with their own line numbers. Command-line arguments go through
 * parse_options, which returns either a filled set of options or an exit code with a message. Both
 * report bad input in the returned value, so the tests read failures from fields.
 */
#include <gtest/gtest.h>

#include "app/automation/script.h"
#include "app/cli/options.h"

namespace pelumo::automation {
namespace {

TEST(Script, ParsesEveryCommandWithItsArguments) {
    const auto s = parse_script(R"(# a comment

tap UI/DefaultCanvas/LocalLaunch/StartBtn
press A/B
release
drag List/Content 0 -300 0.5
type UI/Login/Phone 138 0000 0000
key back
wait 1.5
wait-frames 3
wait-for UI/Logo visible
wait-for UI/Logo gone 2
wait-log 不需要更新
wait-log "two words" 4
wait-log Update 12
expect-text UI/Percent 100%
screenshot out/first.png
tree
tree UI
host-msg TipJsonMsg {"code":1, "msg":"hi"}
quit
)");
    // The message is streamed only when the assertion fails, so errors[0] is not read while the
    // list is empty.
    ASSERT_TRUE(s.ok()) << s.errors[0].message;
    ASSERT_EQ(s.commands.size(), 19u);
    EXPECT_EQ(s.commands[0].line, 3);
    // std::get throws when the action holds another type, so these reads check the kind of command
    // as well as its arguments.
    EXPECT_EQ(std::get<Tap>(s.commands[0].action).path, "UI/DefaultCanvas/LocalLaunch/StartBtn");
    const auto& drag = std::get<Drag>(s.commands[3].action);
    EXPECT_FLOAT_EQ(drag.dy, -300.0f);
    EXPECT_DOUBLE_EQ(drag.seconds, 0.5);
    // The text to type is the rest of the line after the path, with its inner spaces kept.
    EXPECT_EQ(std::get<Type>(s.commands[4].action).text, "138 0000 0000");
    EXPECT_DOUBLE_EQ(std::get<Wait>(s.commands[6].action).seconds, 1.5);
    EXPECT_EQ(std::get<WaitFrames>(s.commands[7].action).frames, 3);
    EXPECT_DOUBLE_EQ(std::get<WaitFor>(s.commands[8].action).timeout, kDefaultTimeout);
    EXPECT_EQ(std::get<WaitFor>(s.commands[9].action).state, WaitState::Gone);
    EXPECT_DOUBLE_EQ(std::get<WaitFor>(s.commands[9].action).timeout, 2.0);
    EXPECT_EQ(std::get<WaitLog>(s.commands[10].action).text, "不需要更新");
    // Quotes join words into one text and are stripped, and a number after the text is the
    // timeout: "two words" 4 gives the text two words and 4 seconds.
    EXPECT_EQ(std::get<WaitLog>(s.commands[11].action).text, "two words");
    EXPECT_DOUBLE_EQ(std::get<WaitLog>(s.commands[11].action).timeout, 4.0);
    EXPECT_EQ(std::get<WaitLog>(s.commands[12].action).text, "Update");
    EXPECT_DOUBLE_EQ(std::get<WaitLog>(s.commands[12].action).timeout, 12.0);
    EXPECT_EQ(std::get<ExpectText>(s.commands[13].action).text, "100%");
    EXPECT_EQ(std::get<Tree>(s.commands[15].action).path, "");
    EXPECT_EQ(std::get<Tree>(s.commands[16].action).path, "UI");
    // The payload is taken as it stands, so its quotes and spaces survive, unlike the quoted text
    // of wait-log.
    EXPECT_EQ(std::get<HostMsg>(s.commands[17].action).text, R"({"code":1, "msg":"hi"})");
    EXPECT_TRUE(std::holds_alternative<Quit>(s.commands[18].action));
}

TEST(Script, ReportsEveryBadLineWithItsNumber) {
    struct Case {
        const char* line;
        const char* message_part;
    };
    const Case cases[] = {
        {"tap", "usage: tap PATH"},
        {"tap a b", "usage: tap PATH"},
        {"drag X 1 two 3", "DY is not a number"},
        {"drag X 1 2 -1", "negative"},
        {"wait soon", "SECONDS is not a number"},
        {"wait-frames 1.5", "whole number"},
        {"wait-for X shown", "visible, hidden or gone"},
        {"key home", "usage: key back"},
        {"wait-log \"open", "unclosed quote"},
        {"jump X", "unknown command: jump"},
    };
    for (const auto& c : cases) {
        // The valid quit in front puts the bad line second, so a parser that reported a constant 1
        // would fail here.
        const auto s = parse_script(std::string("quit\n") + c.line + "\n");
        ASSERT_EQ(s.errors.size(), 1u) << c.line;
        EXPECT_EQ(s.errors[0].line, 2) << c.line;
        EXPECT_NE(s.errors[0].message.find(c.message_part), std::string::npos)
            << c.line << " -> " << s.errors[0].message;
    }
}

TEST(Options, ParsesTheCommandLine) {
    auto p = pelumo::app::parse_options({"pelumo", "--headless", "--fixed-dt", "0.02", "--script",
                                         "-", "--data-dir", "/tmp/d", "--server",
                                         "https://127.0.0.1:8443"});
    ASSERT_TRUE(p.options);
    EXPECT_TRUE(p.options->headless);
    EXPECT_DOUBLE_EQ(*p.options->fixed_dt, 0.02);
    EXPECT_EQ(p.options->script, "-");
    EXPECT_EQ(p.options->server, "https://127.0.0.1:8443");

    auto bad = pelumo::app::parse_options({"pelumo", "--fixed-dt", "-1"});
    EXPECT_FALSE(bad.options);
    // A bad value and a help request both leave options empty; the exit code tells them apart, 2
    // for the error and 0 for help.
    EXPECT_EQ(bad.exit_code, 2);
    auto help = pelumo::app::parse_options({"pelumo", "--help"});
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.message.find("--headless"), std::string::npos);
    auto plain = pelumo::app::parse_options({"pelumo"});
    ASSERT_TRUE(plain.options);
    // Without the flag the step stays unset, which a caller can tell from a given number.
    EXPECT_FALSE(plain.options->fixed_dt);
}

}  // namespace
}  // namespace pelumo::automation
