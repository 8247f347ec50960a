/*
 * Checks which addresses may be opened, how token values are hidden for the log, and how an
 * external program receives the address. openable_scheme() returns the scheme in lower case, or an
 * empty string to refuse. The fixture puts a small script in the program's place;
 * wait_for_children() must run before its output or exit status is checked, because open() can
 * return while the script is still running.
 */
#include "engine/platform/url_opener.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "file_helpers.h"
#include "support/temp_dir.h"

namespace pelumo {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

TEST(UrlOpener, OnlyWebMailAndPhoneAddressesAreOpenable) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.org/a?b=c", "https"},
        {"HTTP://127.0.0.1:8080/", "http"},
        {"mailto:help@example.org", "mailto"},
        {"tel:+8613800000000", "tel"},
        {"telprompt://13800000000", "telprompt"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"appscheme://openwx", ""},
        {"/usr/bin/xterm", ""},
        {"--help", ""},
        {"https:", ""},
        {"https:/missing-slash", ""},
        {"https://example.org/a b", ""},
        {"https://example.org/\nX-Evil: 1", ""},
        {"", ""},
    };
    for (const auto& [url, scheme] : cases) EXPECT_EQ(openable_scheme(url), scheme) << url;
}

// The parameter names token, TOKEN and gateToken are masked while uid is kept. A value ends at the
// next & or #, so the fragment survives, and an empty value also becomes ***.
TEST(UrlOpener, TokenValuesAreMaskedForTheLog) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/p", "https://h/p"},
        {"https://h/p?uid=1&token=abc&client_version=1",
         "https://h/p?uid=1&token=***&client_version=1"},
        {"https://h/p?gateToken=abc#top", "https://h/p?gateToken=***#top"},
        {"https://h/p?TOKEN=a&x&token=", "https://h/p?TOKEN=***&x&token=***"},
    };
    for (const auto& [url, masked] : cases) EXPECT_EQ(mask_url_secrets(url), masked) << url;
}

class SystemUrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A stand-in for xdg-open that records the arguments it was given, one per line.
        spit(program_,
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n");
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }
    std::string args() const { return slurp(program_.string() + ".args"); }

    // This must be declared before program_, whose initializer uses it, since members are
    // initialized in declaration order.
    TempDir dir_;
    std::filesystem::path program_ = dir_ / "fake-open";
};

TEST_F(SystemUrlOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
    SystemUrlOpener opener(program_.string());
    // A shell would expand ${IFS} to blanks and run touch, so the absence of "pwned" shows that no
    // shell parsed the address.
    const std::string tricky =
        "https://h/p?a=$(touch${IFS}" + (dir_ / "pwned").string() + ")&b=`id`;x|sh";
    EXPECT_TRUE(opener.open(tricky));
    // The program receives this as tel:13800000000, while the refused file address adds no line to
    // the output.
    EXPECT_TRUE(opener.open("telprompt://13800000000"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    opener.wait_for_children();
    // The two openers run side by side: either may write its line first.
    const std::string written = args();
    EXPECT_TRUE(written == tricky + "\ntel:13800000000\n" ||
                written == "tel:13800000000\n" + tricky + "\n")
        << written;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
}

TEST_F(SystemUrlOpenerTest, MissingOrFailingProgramIsLogged) {
    auto log = LogCapture::attach();
    {
        SystemUrlOpener missing((dir_ / "no-such-program").string());
        // A program that cannot start makes open() return false. One that starts and then exits
        // with 4 still counts as opened, and its status is in the log once wait_for_children()
        // returns.
        EXPECT_FALSE(missing.open("https://h/"));
    }
    EXPECT_TRUE(log->contains("cannot start"));
    spit(program_, "#!/bin/sh\nexit 4\n");
    SystemUrlOpener failing(program_.string());
    EXPECT_TRUE(failing.open("https://h/"));
    failing.wait_for_children();
    EXPECT_TRUE(log->contains("failed (status 4)"));
}

}  // namespace
}  // namespace pelumo
