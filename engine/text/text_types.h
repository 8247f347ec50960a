// The plain records of text layout: coloured spans in, positioned glyphs and lines out. Layout
// space has its origin at the top-left corner of the text block, x to the right, y down, in the
// units the font size is given in (design units).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace pelumo {

class Font;

// One run of text in one colour (rich text arrives as a list of these).
struct TextSpan {
    std::string text;  // UTF-8; "\n" starts a new line
    Color color = Color::white();
};

enum class TextAlign { Left, Center, Right, Justified };

struct TextStyle {
    // Empty: the library's default font.
    std::string font_path;
    int font_size = 32;
    TextAlign align = TextAlign::Left;
    // Multiplies the font's line height.
    float line_spacing = 1.0f;
    // Without wrapping only explicit line breaks end a line.
    bool wrap = true;
};

struct PositionedGlyph {
    char32_t codepoint = 0;
    const Font* font = nullptr;
    // Pen position: the left edge of the glyph's advance box and the top of its line.
    float x = 0.0f;
    float y = 0.0f;
    float advance = 0.0f;
    Color color;
    std::uint32_t source_index = 0;  // code point index in the concatenated span texts
    std::uint32_t line = 0;
    bool missing = false;  // the font lacks it: drawn as a placeholder box
};

struct TextLine {
    std::size_t first_glyph = 0;
    std::size_t glyph_count = 0;
    float x = 0.0f;      // left edge of the line's first glyph
    float width = 0.0f;  // without trailing spaces; after justification, the full width
    float top = 0.0f;
    float height = 0.0f;
    bool ends_paragraph = false;  // ended by a line break or the end of the text
};

struct TextLayout {
    std::vector<PositionedGlyph> glyphs;  // spaces and line breaks are not included
    std::vector<TextLine> lines;
    // Width of the widest line and the height all lines need.
    Vec2 size;
    // The width the lines were aligned in (the widest line when layout was unbounded).
    float box_width = 0.0f;
    float line_height = 0.0f;
    float ascent = 0.0f;
};

}  // namespace pelumo
