/*
 * Lays out spans in one pass of measuring and two over the lines. Code points become measured
 * items grouped by paragraph, break_paragraph() cuts each group into ranges, and only then are
 * glyphs positioned, because alignment may need the widest line. Spaces stay in the items, where
 * they count for breaking and for the pen, but they produce no glyphs.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/text/char_class.h"

namespace pelumo {

namespace {

struct Item {
    char32_t c;
    Color color;
    std::uint32_t source;
    float advance;
    bool missing;
};

bool is_control(char32_t c) {
    return c < 0x20 && c != U'\t';
}

// True when a wrapped line may start at items[j] (j > 0).
bool can_break_before(const std::vector<Item>& items, std::size_t j) {
    // The order of the tests matters. A space stays on the line before it, and the punctuation
    // rules come ahead of the two that allow a break, so a closing mark stays with what precedes
    // it even after a space.
    const char32_t prev = items[j - 1].c;
    const char32_t cur = items[j].c;
    if (is_break_space(cur))
        return false;
    if (is_closing_punctuation(cur) || is_opening_punctuation(prev))
        return false;
    if (is_break_space(prev))
        return true;
    return breaks_anywhere(cur) || breaks_anywhere(prev);
}

struct LineRange {
    std::size_t begin;
    std::size_t end;
    bool ends_paragraph;
};

// Spaces at the end do not count, so they affect neither alignment nor the widest line; spaces at
// the start do.
float width_of(const std::vector<Item>& items, std::size_t begin, std::size_t end) {
    while (end > begin && is_break_space(items[end - 1].c)) --end;
    float w = 0;
    for (std::size_t i = begin; i < end; ++i) w += items[i].advance;
    return w;
}

void break_paragraph(const std::vector<Item>& items, bool bounded, float max_width,
                     std::vector<LineRange>& out) {
    std::size_t start = 0;
    float pen = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float w = items[i].advance;
        // A line takes at least one item even if that is too wide, and a space never starts a new
        // line. The small tolerance absorbs rounding in the summed advances.
        if (bounded && i > start && !is_break_space(items[i].c) && pen + w > max_width + 0.01f) {
            // Searches back for the last allowed break and cuts at i when there is none. With
            // advances of 10 and a width of 50, "aaa bbb" overflows at the second b; the break
            // falls before the first b, which is carried over, so the pen restarts at 10.
            std::size_t b = i;
            for (std::size_t j = i; j > start; --j)
                if (can_break_before(items, j)) {
                    b = j;
                    break;
                }
            out.push_back({start, b, false});
            start = b;
            pen = 0;
            for (std::size_t k = start; k < i; ++k) pen += items[k].advance;
        }
        pen += w;
    }
    // The rest is added even when it is empty, so a blank paragraph still takes up a line.
    out.push_back({start, items.size(), true});
}

}  // namespace

TextLayout layout_text(const std::vector<TextSpan>& spans, const TextStyle& style, float max_width,
                       FontLibrary& fonts) {
    TextLayout layout;
    Font* font = fonts.get(style.font_path, style.font_size);
    if (!font)
        return layout;
    const bool boxed = max_width > 0 && std::isfinite(max_width);
    const bool bounded = style.wrap && boxed;
    layout.line_height = font->line_skip() * std::max(style.line_spacing, 0.0f);
    layout.ascent = font->ascent();

    // Paragraphs of measured items.
    std::vector<std::vector<Item>> paragraphs(1);
    std::u32string decoded;
    std::uint32_t source = 0;
    for (const TextSpan& span : spans) {
        decoded.clear();
        decode_utf8(span.text, decoded);
        for (char32_t c : decoded) {
            // The index advances before newlines and control characters are dropped, so it counts
            // decoded code points across all spans: in "A\nB" the B has index 2.
            const std::uint32_t index = source++;
            if (c == U'\n') {
                paragraphs.emplace_back();
                continue;
            }
            if (is_control(c))
                continue;
            const Font::Metrics& m = font->metrics(c);
            paragraphs.back().push_back(Item{c, span.color, index, m.advance, !m.provided});
        }
    }
    // Text without code points gives no lines, though the line height and ascent are set; a lone
    // "\n" gives two empty lines.
    if (source == 0)
        return layout;

    float widest = 0;
    struct Pending {
        // Points into `paragraphs`, which must not change while `lines` is in use.
        const std::vector<Item>* items;
        LineRange range;
        float width;
    };
    std::vector<Pending> lines;
    std::vector<LineRange> ranges;
    for (const auto& para : paragraphs) {
        ranges.clear();
        break_paragraph(para, bounded, max_width, ranges);
        for (const LineRange& r : ranges) {
            const float w = width_of(para, r.begin, r.end);
            widest = std::max(widest, w);
            lines.push_back({&para, r, w});
        }
    }
    const float box = boxed ? max_width : widest;
    layout.box_width = box;

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Pending& p = lines[li];
        const auto& items = *p.items;
        std::size_t end = p.range.end;
        while (end > p.range.begin && is_break_space(items[end - 1].c)) --end;
        TextLine line;
        line.top = static_cast<float>(li) * layout.line_height;
        line.height = layout.line_height;
        line.ends_paragraph = p.range.ends_paragraph;
        line.width = p.width;
        line.first_glyph = layout.glyphs.size();

        float x = 0;
        float gap_extra = 0;
        bool spaces_only = false;
        const std::size_t count = end - p.range.begin;
        // Requiring two items leaves at least one gap to divide by, and requiring a box wider than
        // the line keeps the gaps from shrinking.
        const bool justify = style.align == TextAlign::Justified && bounded &&
                             !p.range.ends_paragraph && count > 1 && box > p.width;
        if (justify) {
            std::size_t spaces = 0;
            for (std::size_t i = p.range.begin + 1; i < end; ++i)
                if (is_break_space(items[i - 1].c) && !is_break_space(items[i].c))
                    ++spaces;
            spaces_only = spaces > 0;
            // A run of spaces is one gap. Three words 70 wide in a box of 100 get 15 extra in each
            // of two gaps; six glyphs without spaces, 90 wide, get 2 in each of five.
            const std::size_t gaps = spaces_only ? spaces : count - 1;
            gap_extra = (box - p.width) / static_cast<float>(gaps);
            line.width = box;
        } else if (style.align == TextAlign::Center) {
            // Without wrapping a line can be wider than the box, and x is then negative: 120 in
            // 100 starts at -10 centred and at -20 aligned right.
            x = (box - p.width) * 0.5f;
        } else if (style.align == TextAlign::Right) {
            x = box - p.width;
        }
        line.x = x;
        for (std::size_t i = p.range.begin; i < end; ++i) {
            const Item& it = items[i];
            // This must match the test that counted the spaces, or the line would not end at the
            // box edge.
            if (justify && i > p.range.begin &&
                (!spaces_only || (is_break_space(items[i - 1].c) && !is_break_space(it.c))))
                x += gap_extra;
            if (!is_break_space(it.c)) {
                PositionedGlyph g;
                g.codepoint = it.c;
                g.font = font;
                g.x = x;
                g.y = line.top;
                g.advance = it.advance;
                g.color = it.color;
                g.source_index = it.source;
                g.line = static_cast<std::uint32_t>(li);
                g.missing = it.missing;
                layout.glyphs.push_back(g);
            }
            x += it.advance;
        }
        line.glyph_count = layout.glyphs.size() - line.first_glyph;
        layout.lines.push_back(line);
        widest = std::max(widest, line.width);
    }
    layout.size = {widest, static_cast<float>(layout.lines.size()) * layout.line_height};
    return layout;
}

// Runs the full layout and keeps its size, so measuring and layout agree for the same arguments.
Vec2 preferred_text_size(const std::vector<TextSpan>& spans, const TextStyle& style,
                         float max_width, FontLibrary& fonts) {
    return layout_text(spans, style, max_width, fonts).size;
}

}  // namespace pelumo
