/*
 * Holds a label's content and style and turns them into coloured spans and a style for the font
 * engine. The setters ignore an unchanged value; otherwise they end in text_changed, which raises
 * the version, reports the change and requests a layout. Reading a template writes the fields
 * without that step. Spans and style are built afresh on each call, so measuring uses the current
 * fields.
 */
#include "engine/ui/text.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/text/text_layout.h"

namespace pelumo {

namespace {
// The enum's number is passed along with this table, so the order here must match Alignment, and
// kVertical must match VerticalAlignment.
constexpr std::string_view kAlignments[] = {"Left", "Center", "Right", "Justified"};
constexpr std::string_view kVertical[] = {"Top", "Middle", "Bottom"};
}  // namespace

void Text::text_changed() {
    // A user of the text can keep the version it last worked from and compare numbers to learn
    // that its result is out of date.
    ++version_;
    changed();
    if (attached())
        request_layout_around(object());
}

void Text::set_text(std::string text) {
    // Setting the same text again, even in each frame, costs a comparison and no new layout.
    if (text_ == text)
        return;
    text_ = std::move(text);
    text_changed();
}

std::string Text::shown_text() const {
    return rich_text_ ? strip_color_tags(text_) : text_;
}

std::vector<RichTextSpan> Text::spans() const {
    if (!rich_text_)
        return {RichTextSpan{text_, std::nullopt}};
    return parse_color_tags(text_);
}

std::size_t Text::character_count() const {
    // Counts code points, not bytes: an é stored as one code point takes two bytes in UTF-8 but
    // counts as one.
    return utf8_length(shown_text());
}

void Text::set_font(std::string font_name) {
    if (font_ == font_name)
        return;
    font_ = std::move(font_name);
    text_changed();
}
void Text::set_font_size(int size) {
    if (font_size_ == size)
        return;
    font_size_ = size;
    text_changed();
}
void Text::set_alignment(Alignment a) {
    if (alignment_ == a)
        return;
    alignment_ = a;
    text_changed();
}
void Text::set_vertical_alignment(VerticalAlignment a) {
    if (vertical_alignment_ == a)
        return;
    vertical_alignment_ = a;
    text_changed();
}
void Text::set_line_spacing(float spacing) {
    if (line_spacing_ == spacing)
        return;
    line_spacing_ = spacing;
    text_changed();
}
void Text::set_wrap(bool on) {
    if (wrap_ == on)
        return;
    wrap_ = on;
    text_changed();
}
void Text::set_rich_text(bool on) {
    if (rich_text_ == on)
        return;
    rich_text_ = on;
    text_changed();
}

std::vector<TextSpan> Text::layout_spans() const {
    const Color base = color();
    std::vector<TextSpan> out;
    for (const RichTextSpan& s : spans()) {
        // A tag replaces the colour, but its alpha is multiplied by the text's: 0.5 in a text at
        // 0.5 gives 0.25. Fading the text thus fades its tagged parts too.
        out.push_back({s.text, s.color ? s.color->with_alpha(s.color->a * base.a) : base});
    }
    return out;
}

TextStyle Text::layout_style() const {
    TextStyle style;
    style.font_size = font_size_;
    // A name without a slash is not tried as a file. The size is clamped for this lookup alone;
    // style.font_size keeps the value that was set.
    if (font_.find('/') != std::string::npos &&
        FontLibrary::shared().get(
            font_, std::clamp(font_size_, FontLibrary::kMinSize, FontLibrary::kMaxSize))) {
        style.font_path = font_;
    }
    switch (alignment_) {
        case Alignment::Center:
            style.align = TextAlign::Center;
            break;
        case Alignment::Right:
            style.align = TextAlign::Right;
            break;
        case Alignment::Justified:
            style.align = TextAlign::Justified;
            break;
        default:
            style.align = TextAlign::Left;
    }
    style.line_spacing = line_spacing_;
    style.wrap = wrap_;
    return style;
}

Vec2 Text::preferred_size() const {
    // The height of wrapped text depends on its width, so it is measured at the width it has now.
    // Unwrapped or detached text is measured without a limit.
    const float width = wrap_ && attached() ? rect().rect().width : kUnboundedWidth;
    return preferred_text_size(layout_spans(), layout_style(), width);
}

void Text::rebuild_layout_now() {
    if (!attached())
        return;
    // Starts at the parent, whose layout may decide this text's size; a text with no parent is its
    // own root.
    SceneObject* root = &object();
    if (SceneObject* p = root->parent())
        root = p;
    force_rebuild_layout(*root);
}

void Text::write(TemplateWriter& out) const {
    Graphic::write(out);
    out.set("text", text_);
    out.set("font", font_);
    out.set("fontSize", font_size_);
    out.set_enum("alignment", static_cast<int>(alignment_), kAlignments);
    out.set_enum("verticalAlignment", static_cast<int>(vertical_alignment_), kVertical);
    out.set("lineSpacing", line_spacing_);
    out.set("wrap", wrap_);
    out.set("richText", rich_text_);
}

void Text::read(TemplateReader& in) {
    Graphic::read(in);
    in.get("text", text_);
    in.get("font", font_);
    in.get("fontSize", font_size_);
    int a = static_cast<int>(alignment_), v = static_cast<int>(vertical_alignment_);
    in.get_enum("alignment", a, kAlignments);
    in.get_enum("verticalAlignment", v, kVertical);
    alignment_ = static_cast<Alignment>(a);
    vertical_alignment_ = static_cast<VerticalAlignment>(v);
    in.get("lineSpacing", line_spacing_);
    in.get("wrap", wrap_);
    in.get("richText", rich_text_);
}

}  // namespace pelumo
