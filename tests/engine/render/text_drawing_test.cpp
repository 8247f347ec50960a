// Text on screen: rich-text colours per character, justified and centred lines, wrapped height,
// placeholders for characters the font lacks.
#include <gtest/gtest.h>

#include "engine/text/text_layout.h"
#include "render_fixture.h"

namespace pelumo::testing {
namespace {

using TextDrawing = RenderFixture;

constexpr Color kBlue{0, 0, 1, 1};
auto is_red = [](Color c) { return c.r > 0.6f && c.g < 0.35f && c.b < 0.35f; };
auto is_blue = [](Color c) { return c.b > 0.6f && c.r < 0.35f; };
auto is_ink = [](Color c) { return c.r < 0.5f; };  // dark ink on white

// Left-most and right-most ink columns of a band of rows (window pixels), or -1.
std::pair<int, int> ink_span(const Texture& t, int y0, int y1) {
    int lo = -1, hi = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < t.width(); ++x)
            if (t.pixel(x, y).r < 0.5f) {
                if (lo < 0 || x < lo)
                    lo = x;
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

TEST_F(TextDrawing, RichTextDrawsTheTaggedCharacterRedAndTheOthersInTheBaseColour) {
    Text* t = text("Poem", nullptr, {0, 0}, {600, 150}, "床前<#ed1c24>明</color>月光", 100, kBlue);
    t->set_alignment(Text::Alignment::Center);
    draw();
    // Five square ideographs of 100 centred in 600: cells start at x = -250.
    for (int i = 0; i < 5; ++i) {
        const Rect cell{-250.0f + 100.0f * static_cast<float>(i), -75, 100, 150};
        const int red = count(cell, is_red), blue = count(cell, is_blue);
        if (i == 2) {
            EXPECT_GT(red, 300) << "明 is red";
            EXPECT_EQ(blue, 0);
        } else {
            EXPECT_GT(blue, 300) << "character " << i << " in the base colour";
            EXPECT_EQ(red, 0) << "character " << i;
        }
    }
}

TEST_F(TextDrawing, JustifiedLinesReachBothEdgesAndCentredLinesAreCentred) {
    image("Paper", nullptr, {0, 0}, {1920, 1080}, Color::white());
    // Justified: the left edge of the box is at window x 560, the right at 1360.
    Text* j =
        text("Justified", nullptr, {0, 200}, {800, 300},
             "the quick brown fox jumps over the lazy dog and runs far away", 60, Color::black());
    j->set_alignment(Text::Alignment::Justified);
    Text* c = text("Centred", nullptr, {0, -300}, {800, 100}, "床前明月光", 60, Color::black());
    c->set_alignment(Text::Alignment::Center);
    draw();
    TextStyle style;
    style.font_size = 60;
    style.align = TextAlign::Justified;
    const TextLayout layout = layout_text({{j->text(), Color::black()}}, style, 800);
    ASSERT_GE(layout.lines.size(), 3u);
    const int top = 540 - 350;  // window row of the box's top edge
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const int y0 = top + static_cast<int>(layout.lines[i].top);
        const auto [lo, hi] = ink_span(*picture, y0, y0 + static_cast<int>(layout.line_height));
        ASSERT_GE(lo, 0) << "line " << i << " has ink";
        // Glyph side bearings leave a few pixels between ink and the box edges.
        EXPECT_NEAR(lo, 560, 8) << "line " << i;
        if (i + 1 < layout.lines.size())
            EXPECT_NEAR(hi, 1359, 8) << "line " << i << " reaches the right edge";
        else
            EXPECT_LT(hi, 1300) << "the last line is left-aligned";
    }
    const auto [lo, hi] = ink_span(*picture, 540 + 250, 540 + 350);
    ASSERT_GE(lo, 0);
    EXPECT_NEAR((lo + hi) / 2.0, 960.0, 4.0) << "centred";
}

TEST_F(TextDrawing, SeventySixIdeographsFillTheLinesTheirPreferredHeightCounts) {
    image("Paper", nullptr, {0, 0}, {1920, 1080}, Color::white());
    std::string content;
    const std::string poem[] = {"床", "前", "明", "月", "光", "疑", "是", "地", "上", "霜"};
    for (int i = 0; i < 76; ++i) content += poem[i % 10];
    Text* t = text("Long", nullptr, {0, 0}, {1000, 1000}, content, 50, Color::black());
    t->set_vertical_alignment(Text::VerticalAlignment::Top);
    // What a scroll area's content reads to size itself.
    const Vec2 size = t->preferred_size();
    const float line = FontLibrary::shared().get("", 50)->line_skip();
    EXPECT_FLOAT_EQ(size.y, 4 * line);  // 20 a line: 20, 20, 20, 16
    draw();
    const int top = 540 - 500;
    auto ink_rows = [&](int y0, int y1) { return ink_span(*picture, y0, y1).first >= 0; };
    EXPECT_TRUE(ink_rows(top + static_cast<int>(3 * line), top + static_cast<int>(size.y)));
    EXPECT_FALSE(ink_rows(top + static_cast<int>(size.y) + 2, top + 1000));
    // The fourth line holds 16 characters: it ends short of the right edge.
    const auto [lo, hi] =
        ink_span(*picture, top + static_cast<int>(3 * line), top + static_cast<int>(size.y));
    EXPECT_NEAR(hi, 460 + 16 * 50, 10);
}

TEST_F(TextDrawing, MissingCharacterDrawsABox) {
    image("Paper", nullptr, {0, 0}, {1920, 1080}, Color::white());
    auto capture = LogCapture::attach();
    text("Odd", nullptr, {0, 0}, {400, 100}, "\xEE\x80\x80", 80, Color::black());
    draw();
    EXPECT_GT(count({-200, -50, 400, 100}, is_ink), 100);
}

}  // namespace
}  // namespace pelumo::testing
