// Rich text: the colour tags "<#rrggbb>…</color>" and "<color=#rrggbb>…</color>" (eight hex
// digits add alpha; tags nest) turned into spans of one colour each. Anything that is not one of
// these tags is text. Also character counting for the text controls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace pelumo {

struct RichTextSpan {
    std::string text;            // UTF-8
    std::optional<Color> color;  // none: the text's own colour
    bool operator==(const RichTextSpan&) const = default;
};

// Splits `source` at its colour tags; adjacent pieces of one colour form one span. A closing
// tag without an open one, and an unclosed tag at the end, are handled leniently: the former is
// kept as text, the latter colours the rest.
std::vector<RichTextSpan> parse_color_tags(std::string_view source);
// The text without its colour tags.
std::string strip_color_tags(std::string_view source);

// Number of characters (code points) of UTF-8 text; each malformed byte counts as one.
std::size_t utf8_length(std::string_view text);
// The first `count` characters of UTF-8 text.
std::string utf8_prefix(std::string_view text, std::size_t count);

}  // namespace pelumo
