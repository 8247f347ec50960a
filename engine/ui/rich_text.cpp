#include "engine/ui/rich_text.h"

namespace pelumo {

namespace {

// A colour tag at the start of `s`: its length and colour; or a closing tag (colour none).
struct Tag {
    std::size_t length = 0;
    bool closing = false;
    Color color;
};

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
            if (tag && (!tag->closing || !stack.empty())) {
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

std::u32string utf8_to_u32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut off at the end
            out.push_back(U'\uFFFD');
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string u32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::size_t utf8_length(std::string_view text) {
    return utf8_to_u32(text).size();
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    const std::u32string cps = utf8_to_u32(text);
    if (cps.size() <= count)
        return std::string(text);
    return u32_to_utf8(std::u32string_view(cps).substr(0, count));
}

}  // namespace pelumo
