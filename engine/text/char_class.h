// Character classes that line breaking needs (ideographs break anywhere, closing punctuation
// never starts a line, opening punctuation never ends one) and a UTF-8 decoder that turns
// malformed bytes into U+FFFD instead of failing.
#pragma once

#include <string>
#include <string_view>

namespace pelumo {

// Appends the code points of `utf8` to `out`; each malformed byte becomes U+FFFD.
void decode_utf8(std::string_view utf8, std::u32string& out);
std::u32string decode_utf8(std::string_view utf8);
std::string encode_utf8(std::u32string_view text);

// CJK ideographs, kana, hangul syllables, CJK and full-width punctuation: a line may break
// before and after each of them.
bool breaks_anywhere(char32_t c);
// Punctuation that must not start a line ("，。、！？；：）」』》】" and their Latin forms).
bool is_closing_punctuation(char32_t c);
// Punctuation that must not end a line ("（「『《【“‘").
bool is_opening_punctuation(char32_t c);
// Spaces that separate Latin words (a line may break after them; at a line end they collapse).
bool is_break_space(char32_t c);

}  // namespace pelumo
