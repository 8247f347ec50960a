/*
 * Turns tagged text into coloured spans in one pass. The parser keeps a stack of open colours and
 * the start of the current plain run; a tag ends the run, which takes the colour on top of the
 * stack. Stripping joins the spans again, so both agree on what counts as a tag.
 */
#include "engine/ui/rich_text.h"

#include "engine/text/char_class.h"

namespace pelumo {

namespace {

// A colour tag at the start of `s`: its length and colour; or a closing tag (colour none).
struct Tag {
    std::size_t length = 0;
    bool closing = false;
    Color color;
};

// Returns nothing unless the whole bracketed text is a known tag; the caller then treats the '<'
// as an ordinary character.
std::optional<Tag> read_tag(std::string_view s) {
    if (s.empty() || s.front() != '<')
        return std::nullopt;
    const std::size_t end = s.find('>');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view body = s.substr(1, end - 1);
    Tag tag;
    tag.length = end + 1;
    if (body == "/color") {
        tag.closing = true;
        return tag;
    }
    std::string_view hex;
    if (body.starts_with("#")) {
        hex = body;
    } else if (body.starts_with("color=#")) {
        // Skips the six characters of "color=" and keeps the '#', so both spellings reach the same
        // check: 7 characters with six digits, 9 with eight.
        hex = body.substr(6);
    } else {
        return std::nullopt;
    }
    if (hex.size() != 7 && hex.size() != 9)
        return std::nullopt;
    const auto color = Color::from_hex(hex);
    if (!color)
        return std::nullopt;
    tag.color = *color;
    return tag;
}

void append(std::vector<RichTextSpan>& spans, std::string_view text,
            const std::optional<Color>& c) {
    if (text.empty())
        return;
    if (!spans.empty() && spans.back().color == c) {
        spans.back().text += text;
    } else {
        spans.push_back({std::string(text), c});
    }
}

}  // namespace

std::vector<RichTextSpan> parse_color_tags(std::string_view source) {
    std::vector<RichTextSpan> spans;
    std::vector<Color> stack;
    std::size_t i = 0;
    std::size_t run_start = 0;
    const auto current = [&]() -> std::optional<Color> {
        if (stack.empty())
            return std::nullopt;
        return stack.back();
    };
    while (i < source.size()) {
        if (source[i] == '<') {
            const auto tag = read_tag(source.substr(i));
            // A closing tag with no open colour falls through to ++i and so stays in the run as
            // text.
            if (tag && (!tag->closing || !stack.empty())) {
                // The run before the tag must be stored before the stack changes, as it still has
                // the old colour. "a<#ff0000>b</color>c" gives a without colour, b in red, c
                // without colour.
                append(spans, source.substr(run_start, i - run_start), current());
                if (tag->closing) {
                    stack.pop_back();
                } else {
                    stack.push_back(tag->color);
                }
                i += tag->length;
                run_start = i;
                continue;
            }
        }
        ++i;
    }
    append(spans, source.substr(run_start), current());
    return spans;
}

std::string strip_color_tags(std::string_view source) {
    std::string out;
    for (const auto& span : parse_color_tags(source)) out += span.text;
    return out;
}

std::size_t utf8_length(std::string_view text) {
    return decode_utf8(text).size();
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    const std::u32string cps = decode_utf8(text);
    // Text that is short enough is returned byte for byte, without a round trip through decoding.
    if (cps.size() <= count)
        return std::string(text);
    return encode_utf8(std::u32string_view(cps).substr(0, count));
}

}  // namespace pelumo
