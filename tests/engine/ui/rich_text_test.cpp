// The colour-tag parser and the character helpers.
#include <gtest/gtest.h>

#include "engine/ui/rich_text.h"

namespace pelumo {
namespace {

// Both colours are opaque: a tag with six hex digits gives an alpha of 1.
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};

struct TagCase {
    const char* source;
    // An empty colour marks text outside any valid tag, which is not the same as text given a
    // default colour.
    std::vector<RichTextSpan> spans;
};

class ColorTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(ColorTags, Parse) {
    const TagCase& c = GetParam();
    const auto spans = parse_color_tags(c.source);
    // The sizes must match before the loop indexes the expected spans with the parsed count.
    ASSERT_EQ(spans.size(), c.spans.size()) << c.source;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].text, c.spans[i].text) << c.source;
        // Stops the test here if just one side has a colour, so the reads below never touch an
        // empty optional.
        ASSERT_EQ(spans[i].color.has_value(), c.spans[i].color.has_value()) << c.source;
        if (spans[i].color) {
            EXPECT_NEAR(spans[i].color->r, c.spans[i].color->r, 1e-3f) << c.source;
            EXPECT_NEAR(spans[i].color->g, c.spans[i].color->g, 1e-3f) << c.source;
            EXPECT_NEAR(spans[i].color->a, c.spans[i].color->a, 1e-3f) << c.source;
        }
    }
}

// The nested case shows that closing a tag returns to the outer colour: red, green, red.
// Neighbours of equal colour merge into one span, and empty text makes none. Unknown tags, bad
// colours and a stray closing tag stay as text. Hex 80 is 128, so that alpha is 128/255, about
// 0.502.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorTags,
    ::testing::Values(
        TagCase{"plain", {{"plain", std::nullopt}}}, TagCase{"", {}},
        TagCase{"<#ff0000>红</color>色", {{"红", kRed}, {"色", std::nullopt}}},
        TagCase{"a<color=#00ff00>b</color>c",
                {{"a", std::nullopt}, {"b", kGreen}, {"c", std::nullopt}}},
        TagCase{"<#ff0000>a<#00ff00>b</color>c</color>", {{"a", kRed}, {"b", kGreen}, {"c", kRed}}},
        TagCase{"<#ff000080>half</color>", {{"half", Color{1, 0, 0, 128.0f / 255.0f}}}},
        TagCase{"<#ff0000>x</color><#ff0000>y</color>", {{"xy", kRed}}},
        TagCase{"open <#ff0000>to the end", {{"open ", std::nullopt}, {"to the end", kRed}}},
        TagCase{"stray</color>", {{"stray</color>", std::nullopt}}},
        TagCase{"<b>bold</b> <#zzzzzz>", {{"<b>bold</b> <#zzzzzz>", std::nullopt}}},
        TagCase{"1 < 2 > 0", {{"1 < 2 > 0", std::nullopt}}}, TagCase{"<#ff0000></color>", {}}));

TEST(RichText, StripAndCount) {
    // Five ideographs and the four characters of ", ok" make nine, where a count of bytes would
    // give 19.
    const std::string s = "<#ff0000>床前</color>明月光, ok";
    EXPECT_EQ(strip_color_tags(s), "床前明月光, ok");
    EXPECT_EQ(utf8_length(strip_color_tags(s)), 9u);
    EXPECT_EQ(utf8_prefix("床前明月光", 2), "床前");
    // A prefix longer than the text returns the whole text.
    EXPECT_EQ(utf8_prefix("ab", 5), "ab");
}

}  // namespace
}  // namespace pelumo
