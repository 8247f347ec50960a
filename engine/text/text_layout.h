// Immediate text layout: coloured spans in one font and size become lines of positioned glyphs.
// Lines wrap at `max_width` per character for ideographs and CJK punctuation and per word for
// Latin text (a word longer than a line is cut per character); "\n" ends a paragraph. Closing
// punctuation never starts a wrapped line and opening punctuation never ends one: the character
// before moves down with it. Lines align left, centred, right or justified (every wrapped line
// reaches both edges; a paragraph's last line stays left-aligned).
#pragma once

#include <limits>
#include <vector>

#include "engine/text/font_library.h"
#include "engine/text/text_types.h"

namespace pelumo {

constexpr float kUnboundedWidth = std::numeric_limits<float>::infinity();

// Lines wrap at `max_width` (when the style wraps) and align within it; with `max_width` <= 0
// or infinite they align within the widest line. An empty layout comes back when the font does
// not open.
TextLayout layout_text(const std::vector<TextSpan>& spans, const TextStyle& style, float max_width,
                       FontLibrary& fonts = FontLibrary::shared());

// The size the text needs when wrapped at `max_width` (a scroll area's content height).
Vec2 preferred_text_size(const std::vector<TextSpan>& spans, const TextStyle& style,
                         float max_width, FontLibrary& fonts = FontLibrary::shared());

}  // namespace pelumo
