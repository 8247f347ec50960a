// Line breaking, alignment, colour spans and measurement of laid-out text on the real font.
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/text/char_class.h"

namespace pelumo {
namespace {

// Strings go through layout_text on the default font at 40 px, and the tests read the lines and
// glyphs that come back. A line owns no glyphs: it names a run in the layout's single glyph list
// by first index and count, and the helpers line_text and right_edge read through that run. Box
// widths are multiples of a measured ideograph advance, so a width says directly how many
// characters fit. The later tests cover justification, alignment, span colours, measured size,
// missing characters and layouts that come out empty.
constexpr int kSize = 40;

// Sets the size and the alignment alone and leaves other fields at their defaults. It returns a
// copy, so a test may change the spacing or the font path without touching the others.
TextStyle style(TextAlign align = TextAlign::Left) {
    TextStyle s;
    s.font_size = kSize;
    s.align = align;
    return s;
}

std::vector<TextSpan> plain(const std::string& text) {
    return {TextSpan{text, Color::white()}};
}

// Rebuilds the line from the code points of its glyphs, not from the source text, so a character
// that got no glyph, such as a space or a line break, is absent from the result.
std::string line_text(const TextLayout& layout, std::size_t line) {
    std::u32string out;
    const TextLine& l = layout.lines.at(line);
    for (std::size_t i = 0; i < l.glyph_count; ++i)
        out.push_back(layout.glyphs[l.first_glyph + i].codepoint);
    return encode_utf8(out);
}

// Where the pen stands after the last glyph: its x plus its advance, not the edge of its ink. The
// line must hold at least one glyph, because an empty one would make the index point before its
// own run.
float right_edge(const TextLayout& layout, std::size_t line) {
    const TextLine& l = layout.lines.at(line);
    const PositionedGlyph& g = layout.glyphs.at(l.first_glyph + l.glyph_count - 1);
    return g.x + g.advance;
}

// One ideograph measured from the font itself. With the square advance of 40, a box of 4
// ideographs is 160 wide.
float ideograph_advance() {
    Font* f = FontLibrary::shared().get("", kSize);
    return f->metrics(U'月').advance;
}

// The width arithmetic of the other tests rests on this: if ideographs were not square at the font
// size, counts such as four per line would still scale, but the font would not be the one
// expected.
TEST(TextLayout, DefaultFontOpensAndIdeographsAreSquare) {
    Font* f = FontLibrary::shared().get("", kSize);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->metrics(U'床').advance, static_cast<float>(kSize));
    EXPECT_TRUE(f->metrics(U'床').provided);
    EXPECT_GT(f->line_skip(), static_cast<float>(kSize));
}

// One row of the breaking table. The expected lines are listed in order, and an empty string
// stands for a line without glyphs, as between two explicit breaks.
struct BreakCase {
    const char* name;
    std::string text;
    float width_in_ideographs;
    std::vector<std::string> lines;
};

class LineBreaking : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaking, BreaksWhereExpected) {
    const BreakCase& c = GetParam();
    const float width = c.width_in_ideographs * ideograph_advance();
    TextLayout layout = layout_text(plain(c.text), style(), width);
    // The count has to match before the loop below, which reads a laid-out line for each expected
    // one.
    ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(line_text(layout, i), c.lines[i]) << c.name << " line " << i;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        // A line of one glyph cannot be broken further, so it is not held to the width, and an
        // empty line has no last glyph to measure.
        if (layout.lines[i].glyph_count > 1) {
            EXPECT_LE(right_edge(layout, i), width + 0.01f) << c.name << " line " << i;
        }
    }
}

// Two rows show a break moved back by punctuation. In a box of four, 床前明月 would fit, but the comma
// would then start the next line, so 月 goes down with it. In the other, 《 would be the fourth
// character and end the line, so it goes down to join 月》.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreaking,
    ::testing::Values(
        BreakCase{"ideographs per character",
                  "床前明月光疑是地上霜",
                  4,
                  {"床前明月", "光疑是地", "上霜"}},
        BreakCase{"explicit breaks", "床前\n明月光\n\n霜", 10, {"床前", "明月光", "", "霜"}},
        BreakCase{
            "closing punctuation never starts a line", "床前明月，光", 4, {"床前明", "月，光"}},
        BreakCase{"opening punctuation never ends a line", "床前明《月》", 4, {"床前明", "《月》"}},
        // Spaces are not glyphs: a line lists its words run together.
        BreakCase{"latin per word", "one two three four", 6, {"onetwo", "threefour"}},
        BreakCase{"a word longer than the line is cut",
                  "abcdefghijklmnopqrstuvwxyz",
                  4,
                  {"abcdefg", "hijklmn", "opqrstu", "vwxyz"}},
        BreakCase{"mixed scripts", "读书read books", 4, {"读书", "read", "books"}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces become
        // underscores. The cast matters because isalnum is undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(TextLayout, JustifiedLinesReachBothEdgesButTheLast) {
    // Latin words with spaces of uneven fill, and ideographs with punctuation.
    for (const std::string& text :
         {std::string("the quick brown fox jumps over the lazy dog again and again"),
          std::string("床前明月光，疑是地上霜。举头望明月，低头思故乡。")}) {
        // The fraction leaves something to share out: seven ideographs take 280 of 292, so a full
        // line of them has 12 left to spread. A whole number could fill the line with no
        // stretching at all.
        const float width = 7.3f * ideograph_advance();
        TextLayout layout = layout_text(plain(text), style(TextAlign::Justified), width);
        ASSERT_GE(layout.lines.size(), 3u) << text;
        for (std::size_t i = 0; i + 1 < layout.lines.size(); ++i) {
            EXPECT_NEAR(layout.glyphs[layout.lines[i].first_glyph].x, 0.0f, 0.01f) << text;
            EXPECT_NEAR(right_edge(layout, i), width, 0.05f) << text << " line " << i;
        }
        const std::size_t last = layout.lines.size() - 1;
        EXPECT_NEAR(layout.glyphs[layout.lines[last].first_glyph].x, 0.0f, 0.01f);
        // The margin of one pixel is far above the 0.05 tolerance used for the stretched lines, so
        // a last line that was justified too cannot pass.
        EXPECT_LT(right_edge(layout, last), width - 1.0f) << "the last line stays left-aligned";
    }
}

TEST(TextLayout, JustificationStopsAtEveryExplicitBreak) {
    // Three ideographs come before the break, so the first line must stay 120 wide in a box of
    // 240, although another line follows it. The next six fill the second line exactly, and the
    // last character gets the third.
    const float width = 6 * ideograph_advance();
    TextLayout layout =
        layout_text(plain("床前明\n月光疑是地上霜"), style(TextAlign::Justified), width);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_TRUE(layout.lines[0].ends_paragraph);
    EXPECT_NEAR(right_edge(layout, 0), 3 * ideograph_advance(), 0.01f);
    EXPECT_NEAR(right_edge(layout, 1), width, 0.01f);
}

TEST(TextLayout, AlignmentPlacesEachLineInTheBox) {
    const float adv = ideograph_advance();
    // Three ideographs leave seven free in a box of ten: none of that goes before the line on the
    // left, half of it (3.5) when centred, all 7 on the right.
    const float width = 10 * adv;
    struct Case {
        TextAlign align;
        float expected_x;
    } cases[] = {
        {TextAlign::Left, 0}, {TextAlign::Center, 3.5f * adv}, {TextAlign::Right, 7 * adv}};
    for (const Case& c : cases) {
        TextLayout layout = layout_text(plain("床前明"), style(c.align), width);
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_NEAR(layout.glyphs[0].x, c.expected_x, 0.01f) << static_cast<int>(c.align);
        EXPECT_NEAR(layout.lines[0].x, c.expected_x, 0.01f);
    }
    // Unbounded: lines align within the widest one.
    TextLayout centred = layout_text(plain("床前明月光\n霜"), style(TextAlign::Center), 0);
    // A width of 0 sets no limit, so the box takes the widest line, five ideographs. The single
    // one below it is centred at (5 - 1) / 2 = 2.
    EXPECT_NEAR(centred.box_width, 5 * adv, 0.01f);
    EXPECT_NEAR(centred.glyphs.back().x, 2 * adv, 0.01f);
}

TEST(TextLayout, SpansKeepTheirColours) {
    const Color base = Color::black();
    const Color red = *Color::from_hex("#ed1c24");
    TextLayout layout =
        layout_text({{"床前", base}, {"明", red}, {"月光", base}}, style(), kUnboundedWidth);
    ASSERT_EQ(layout.glyphs.size(), 5u);
    for (const PositionedGlyph& g : layout.glyphs)
        EXPECT_EQ(g.color, g.codepoint == U'明' ? red : base);
    // The index counts characters across all spans: 明 is number 2, not 0 as within its own span,
    // nor 6 as in UTF-8 bytes.
    EXPECT_EQ(layout.glyphs[2].source_index, 2u);
}

TEST(TextLayout, PreferredHeightOfSeventySixIdeographs) {
    std::string text;
    const std::u32string poem = U"床前明月光疑是地上霜举头望明月低头思故乡";
    for (int i = 0; i < 76; ++i)
        text += encode_utf8(std::u32string(1, poem[static_cast<std::size_t>(i) % poem.size()]));
    const float adv = ideograph_advance();
    // The spare half keeps rounding from changing the count per line. 76 characters at 17 per line
    // make four full lines and one of 8.
    const float width = 17.5f * adv;  // 17 per line: 5 lines
    TextStyle s = style();
    Font* f = FontLibrary::shared().get("", kSize);
    for (float spacing : {1.0f, 1.5f}) {
        s.line_spacing = spacing;
        const Vec2 size = preferred_text_size(plain(text), s, width);
        // The spacing multiplies all five line heights, the last one included. The width is that
        // of the widest line, 17 advances, not the 17.5 that were offered.
        EXPECT_FLOAT_EQ(size.y, 5 * f->line_skip() * spacing);
        EXPECT_FLOAT_EQ(size.x, 17 * adv);
    }
}

TEST(TextLayout, MissingCharactersBecomePlaceholdersNotFailures) {
    auto capture = LogCapture::attach();
    // A private-use character and a malformed byte sequence.
    TextLayout layout = layout_text(plain("床\xEE\x80\x80\xFF霜"), style(), kUnboundedWidth);
    // The three bytes of the private-use character give one glyph and the stray byte gives
    // another, so both stay visible between the two ideographs.
    ASSERT_EQ(layout.glyphs.size(), 4u);
    EXPECT_FALSE(layout.glyphs[0].missing);
    EXPECT_TRUE(layout.glyphs[1].missing);
    // A placeholder takes up room, or the text after it would be drawn over it.
    EXPECT_GT(layout.glyphs[1].advance, 0.0f);
    EXPECT_FALSE(layout.glyphs[3].missing);
    EXPECT_GT(layout.glyphs[3].x, layout.glyphs[2].x);
}

TEST(TextLayout, EmptyTextAndUnopenableFontGiveEmptyLayouts) {
    // Empty text gives no lines at all, unlike an empty line between two breaks, which is kept.
    EXPECT_TRUE(layout_text(plain(""), style(), 100).lines.empty());
    // Attached before the layout, since the message is logged while the font is being opened.
    auto capture = LogCapture::attach();
    TextStyle s = style();
    s.font_path = "/nonexistent/font.ttf";
    TextLayout layout = layout_text(plain("床"), s, 100);
    EXPECT_TRUE(layout.glyphs.empty());
    EXPECT_TRUE(capture->contains("/nonexistent/font.ttf"));
}

}  // namespace
}  // namespace pelumo
