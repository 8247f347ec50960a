/*
 * Converts between UTF-8 and code points, and classifies code points for line breaking. Decoding
 * replaces malformed input with U+FFFD instead of failing, and encoding does the same for values
 * that are not valid code points. The classes overlap: the full-width comma is both breakable and
 * closing punctuation, so a caller has to combine the tests.
 */
#include "engine/text/char_class.h"

#include <algorithm>
#include <array>

namespace pelumo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool in(char32_t c, char32_t lo, char32_t hi) {
    return c >= lo && c <= hi;
}

}  // namespace

// Appends to `out` without clearing it. The lead byte gives the number of continuation bytes and
// the smallest value that length may encode. Any error yields one replacement and advances a
// single byte, so decoding picks up again at the next possible lead byte.
void decode_utf8(std::string_view s, std::u32string& out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            c = b0 & 0x1F;
            min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            c = b0 & 0x0F;
            min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            c = b0 & 0x07;
            min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The last continuation byte would lie past the end, so the sequence is cut off.
        if (i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82 and ends
            // as 0x20AC.
            c = (c << 6) | (b & 0x3F);
        }
        // Rejects overlong forms, surrogates and values above the Unicode range. C0 80 decodes to
        // 0, below the minimum of 0x80, and gives two replacements, one for each byte.
        if (!ok || c < min || c > 0x10FFFF || in(c, 0xD800, 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

std::u32string decode_utf8(std::string_view utf8) {
    std::u32string out;
    // A code point takes at least one byte, so this is an upper bound.
    out.reserve(utf8.size());
    decode_utf8(utf8, out);
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    // Three bytes cover code points below 0x10000; text with many four-byte ones may still make
    // the string grow.
    out.reserve(text.size() * 3);
    for (char32_t c : text) {
        // Surrogates and out-of-range values have no valid UTF-8 form, so the output stays well
        // formed.
        if (c > 0x10FFFF || in(c, 0xD800, 0xDFFF))
            c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// True for characters that may be split from their neighbours without a space, as in Chinese or
// Japanese text. The dash, ellipsis and curly quotes lie outside the ranges and are listed singly.
bool breaks_anywhere(char32_t c) {
    return in(c, 0x4E00, 0x9FFF)       // unified ideographs
           || in(c, 0x3400, 0x4DBF)    // extension A
           || in(c, 0x20000, 0x2FA1F)  // supplementary ideographs
           || in(c, 0xF900, 0xFAFF)    // compatibility ideographs
           || in(c, 0x3000, 0x303F)    // CJK symbols and punctuation
           || in(c, 0x3040, 0x30FF)    // kana
           || in(c, 0xAC00, 0xD7AF)    // hangul syllables
           || in(c, 0xFF00, 0xFFEF)    // full-width forms
           || in(c, 0x2E80, 0x2FDF)    // radicals
           || c == 0x2014 || c == 0x2026 || c == 0x201C || c == 0x201D || c == 0x2018 ||
           c == 0x2019;
}

// Covers full-width and ASCII marks alike; the straight quotes are absent because they do not show
// which side they close.
bool is_closing_punctuation(char32_t c) {
    static constexpr std::array<char32_t, 34> kClosing = {
        U'，', U'。', U'、', U'；', U'：', U'？', U'！', U'）', U'」', U'』', U'》', U'〉',
        U'】', U'〕', U'〗', U'〙', U'］', U'｝', U'”',  U'’',  U'…',  U'．', U'·',  U'～',
        U'%',  U',',  U'.',  U';',  U':',  U'?',  U'!',  U')',  U']',  U'}'};
    return std::find(kClosing.begin(), kClosing.end(), c) != kClosing.end();
}

bool is_opening_punctuation(char32_t c) {
    static constexpr std::array<char32_t, 15> kOpening = {U'（', U'「', U'『', U'《', U'〈',
                                                          U'【', U'〔', U'〖', U'〘', U'［',
                                                          U'｛', U'“',  U'‘',  U'(',  U'['};
    return std::find(kOpening.begin(), kOpening.end(), c) != kOpening.end();
}

// The ideographic space 0x3000 counts here and in breaks_anywhere; the no-break space 0xA0 is in
// neither.
bool is_break_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

}  // namespace pelumo
