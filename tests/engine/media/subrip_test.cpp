// The SubRip reader: timings, multi-line blocks, a byte-order mark, CRLF line ends, and malformed
// blocks skipped with a warning that names their line while the others are kept.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/media/subrip.h"

namespace pelumo {
namespace {

// The reader is given whole texts in memory, and its blocks, its count of skipped blocks and its
// log are checked. Well-formed text must give the same two blocks however its lines end, a
// malformed block must cost only itself, and blank text counts as neither a block nor an error.
TEST(SubRip, ReadsBlocksInEveryCommonSpelling) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The second block has two lines of text and no blank line after it, so the end of the text
    // must close a block too.
    const std::string lf =
        "1\n00:00:01,000 --> 00:00:03,000\n床前明月光\n\n"
        "2\n00:00:03,500 --> 00:01:02,250\n疑是地上霜\n举头望明月\n";
    std::string crlf;
    for (char ch : lf) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    const Case cases[] = {
        {"plain", lf},
        {"bom", "\xEF\xBB\xBF" + lf},
        {"crlf", crlf},
        {"bom and crlf, no final line end, extra blank lines",
         "\xEF\xBB\xBF\r\n\r\n" + crlf.substr(0, crlf.size() - 2) + "\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SubRipResult r = parse_subrip(c.text, "t.srt");
        ASSERT_EQ(r.blocks.size(), 2u);
        EXPECT_EQ(r.skipped, 0);
        EXPECT_EQ(r.blocks[0].index, 1);
        EXPECT_DOUBLE_EQ(r.blocks[0].start, 1.0);
        EXPECT_DOUBLE_EQ(r.blocks[0].end, 3.0);
        EXPECT_EQ(r.blocks[0].text, "床前明月光");
        EXPECT_EQ(r.blocks[1].index, 2);
        EXPECT_DOUBLE_EQ(r.blocks[1].start, 3.5);
        EXPECT_DOUBLE_EQ(r.blocks[1].end, 62.25);
        EXPECT_EQ(r.blocks[1].text, "疑是地上霜\n举头望明月") << "lines joined with LF, no CR";
    }
}

TEST(SubRip, SkipsMalformedBlocksNamingTheirLineAndKeepsTheRest) {
    // Attached before parsing, as the warnings are logged while the text is read.
    auto log = LogCapture::attach();
    const std::string text =
        "1\n00:00:00,000 --> 00:00:01,000\n一\n\n"  // lines 1-3
        "x\n00:00:01,000 --> 00:00:02,000\n二\n\n"  // 5: index is no number
        "3\n00:00:02,000 -> 00:00:03,000\n三\n\n"   // 9: no arrow
        "4\n00:00:05,000 --> 00:00:04,000\n四\n\n"  // 13: ends before it starts
        "5\n00:00:61,000 --> 00:00:62,000\n五\n\n"  // 17: no such second
        "6\n\n"                                     // 21: no timing line
        "7\n01:02:03,4 --> 01:02:04,567\n七\n";     // 23: good, short fraction
    const SubRipResult r = parse_subrip(text, "page2.srt");
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.skipped, 5);
    EXPECT_EQ(r.blocks[0].text, "一");
    EXPECT_EQ(r.blocks[1].index, 7);
    // The fraction is read as a decimal: "03,4" is 3.4 s and not 3.004, so 3600 + 120 + 3.4 =
    // 3723.4.
    EXPECT_DOUBLE_EQ(r.blocks[1].start, 3723.4);
    EXPECT_NEAR(r.blocks[1].end, 3724.567, 1e-9);
    for (const char* line : {"at line 5", "at line 9", "at line 13", "at line 17", "at line 21"})
        EXPECT_EQ(log->count(std::string("page2.srt: skipped a malformed subtitle block ") + line),
                  1u)
            << line;
}

TEST(SubRip, EmptyOrBlankTextHasNoBlocks) {
    // A lone byte-order mark and a line holding just a space both count as blank, so nothing is
    // skipped either.
    for (const char* text : {"", "\xEF\xBB\xBF", "\n\r\n \n"}) {
        const SubRipResult r = parse_subrip(text);
        EXPECT_TRUE(r.blocks.empty());
        EXPECT_EQ(r.skipped, 0);
    }
}

}  // namespace
}  // namespace pelumo
