// UTF-8 decoding of good and malformed input.
#include "engine/text/char_class.h"

#include <gtest/gtest.h>

namespace pelumo {
namespace {

// Each byte that can't be decoded gives its own U+FFFD, so a surrogate's three bytes give three,
// not one for the sequence.
TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"a床\xF0\x9F\x98\x80", U"a床\U0001F600"},
        {"\xFF"
         "b",
         U"\uFFFDb"},
        {"\xE5\xBA", U"\uFFFD\uFFFD"},            // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_utf8(c.in), c.out) << c.in;
        // Only inputs without a replacement are encoded back, since U+FFFD no longer tells which
        // byte it stood for.
        if (c.out.find(U'\uFFFD') == std::u32string::npos) {
            EXPECT_EQ(encode_utf8(c.out), c.in);
        }
    }
}

}  // namespace
}  // namespace pelumo
