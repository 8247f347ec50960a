/*
 * Edits a text from the keyboard and draws a blinking caret after its end. Focus is one reference
 * shared by the inputs, so focusing one ends the edit of another. While focused, update passes the
 * frame's edits to type, backspace and end_edit; changes to the text go through set_text, which
 * filters, limits, shows and then notifies. The text appears in a separate text object, and the
 * caret is found by laying out what that object shows.
 */
#include "engine/ui/text_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame_loop.h"
#include "engine/input/event_system.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/text/char_class.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"

namespace pelumo {

namespace {
constexpr std::string_view kContentTypes[] = {"Standard", "IntegerNumber", "DecimalNumber",
                                              "Password"};
// The one input being edited (there is one keyboard).
Ref<TextInput> g_focused;
}  // namespace

std::string TextInput::filtered(std::string_view typed, bool whole_text) const {
    std::u32string in = decode_utf8(typed);
    std::u32string out;
    // Typed characters are judged as an addition to the end of text_, a whole text on its own. As
    // an IntegerNumber, the whole text "1-2" becomes "12", since a minus is accepted just as the
    // first character.
    std::u32string existing = whole_text ? std::u32string() : decode_utf8(text_);
    for (char32_t c : in) {
        if (c == U'\n' || c == U'\r')
            continue;
        switch (content_type_) {
            case ContentType::IntegerNumber:
                if (!(c >= U'0' && c <= U'9') && !(c == U'-' && existing.empty() && out.empty())) {
                    continue;
                }
                break;
            case ContentType::DecimalNumber: {
                // The point may be in the present text or earlier in the same piece: typing ".5.2"
                // after "3" adds ".52" and gives "3.52".
                const bool has_point = existing.find(U'.') != std::u32string::npos ||
                                       out.find(U'.') != std::u32string::npos;
                if (!(c >= U'0' && c <= U'9') && !(c == U'.' && !has_point) &&
                    !(c == U'-' && existing.empty() && out.empty())) {
                    continue;
                }
                break;
            }
            default:
                break;
        }
        out.push_back(c);
    }
    return encode_utf8(out);
}

void TextInput::set_text(std::string text) {
    const std::string before = text_;
    set_text_without_notify(std::move(text));
    // Compared after filtering and limiting, so a rejected character, or one beyond the limit,
    // does not notify.
    if (text_ != before)
        on_value_changed.invoke(text_);
}

void TextInput::set_text_without_notify(std::string text) {
    std::string t = filtered(text, true);
    // Cut after filtering, so dropped characters do not use up the limit: with a limit of 3,
    // "a1b2c3" as an IntegerNumber becomes "123". A limit of 0 means none.
    if (limit_ > 0)
        t = utf8_prefix(t, static_cast<std::size_t>(limit_));
    text_ = std::move(t);
    show();
}

void TextInput::type(std::string_view typed) {
    if (!can_interact())
        return;
    set_text(text_ + filtered(typed, false));
}

void TextInput::backspace() {
    if (!can_interact() || text_.empty())
        return;
    // Decoded first so that a whole code point is removed; dropping one byte could leave broken
    // UTF-8.
    std::u32string cps = decode_utf8(text_);
    cps.pop_back();
    set_text(encode_utf8(cps));
}

void TextInput::set_character_limit(int limit) {
    limit_ = limit < 0 ? 0 : limit;
    // Applies the new limit to the present text, which notifies listeners if it gets shorter.
    set_text(text_);
}

void TextInput::set_content_type(ContentType t) {
    content_type_ = t;
    set_text(text_);
}

void TextInput::set_text_object(SceneObject* o) {
    text_object_ = o ? o->ref() : nullptr;
    show();
}

void TextInput::set_placeholder(SceneObject* o) {
    placeholder_ = o ? o->ref() : nullptr;
    show();
}

void TextInput::show() {
    // Restarting the blink here keeps the caret lit right after typing or erasing.
    restart_caret();
    if (SceneObject* p = placeholder_.get())
        p->set_active(text_.empty());
    if (SceneObject* o = text_object_.get()) {
        if (Text* t = o->get_component<Text>()) {
            if (content_type_ == ContentType::Password) {
                // One star per code point, not per byte, so the stars match the characters typed.
                t->set_text(std::string(utf8_length(text_), '*'));
            } else {
                t->set_text(text_);
            }
        }
    }
}

bool TextInput::focused_now() const {
    return g_focused.get() == this;
}

void TextInput::focus() {
    if (!can_interact() || focused_now())
        return;
    // The other input's end_edit clears the shared focus and switches text entry off. It must
    // therefore finish before this input takes the focus and switches entry on.
    if (TextInput* other = g_focused.get())
        other->end_edit();
    g_focused = Ref<TextInput>(this);
    if (EventSystem* events = EventSystem::current())
        events->input().want_text_entry(true);
    restart_caret();
}

void TextInput::end_edit() {
    // The focus is released before listeners run, so one that focuses another input from
    // on_end_edit does not end this edit a second time.
    if (focused_now()) {
        g_focused.reset();
        if (EventSystem* events = EventSystem::current())
            events->input().want_text_entry(false);
    }
    set_caret(false);
    on_end_edit.invoke(text_);
}

TextInput* TextInput::focused() {
    return g_focused.get();
}

void TextInput::on_pointer_click(PointerEventData&) {
    focus();
}

void TextInput::awake() {
    Selectable::awake();
    show();
}

void TextInput::on_disable() {
    Selectable::on_disable();
    // A disabled input must not keep the keyboard, so its edit ends here and listeners get the
    // text as it stands.
    if (focused_now())
        end_edit();
    set_caret(false);
}

void TextInput::restart_caret() {
    blink_start_ = Time::time();
    set_caret(focused_now() && can_interact());
}

void TextInput::set_caret(bool on) {
    // update calls this in each frame; reporting a change just when the caret flips avoids
    // needless redraws.
    if (on == caret_on_)
        return;
    caret_on_ = on;
    if (attached())
        mark_changed();
}

void TextInput::update() {
    // What the keyboard typed this frame goes to the input being edited.
    if (focused_now() && can_interact()) {
        if (EventSystem* events = EventSystem::current()) {
            // A local copy, so the loop stays valid whatever the listeners called during the edits
            // do.
            const std::vector<TextEdit> edits = events->input().frame_text();
            for (const TextEdit& edit : edits) {
                // Enter or a listener may end the edit midway. With "a", Enter and "b" in one
                // frame, "b" is dropped.
                if (!focused_now())
                    break;
                switch (edit.kind) {
                    case TextEdit::Kind::Type:
                        type(edit.text);
                        break;
                    case TextEdit::Kind::Erase:
                        backspace();
                        break;
                    case TextEdit::Kind::Enter:
                        end_edit();
                        break;
                }
            }
        }
    }
    bool on = false;
    if (focused_now() && can_interact()) {
        // Phases last kCaretBlinkSeconds and the even ones are lit: 2.5 such spans after a restart
        // the phase is 2, so the caret shows.
        const double phase = std::floor((Time::time() - blink_start_) / kCaretBlinkSeconds);
        on = static_cast<long long>(phase) % 2 == 0;
    }
    set_caret(on);
}

// Finds where the last glyph ends, places the caret there within the text's rectangle, then
// converts it to this input's coordinates. Gives nullopt if there is no text component, no glyph
// was laid out or the transform has no inverse.
std::optional<Rect> TextInput::caret_rect() const {
    const SceneObject* shown = text_object_.get();
    const Text* text = shown ? shown->get_component<Text>() : nullptr;
    if (!text || !attached())
        return std::nullopt;
    const Rect r = shown->rect().rect();
    const TextStyle style = text->layout_style();
    std::vector<TextSpan> spans = text->layout_spans();
    std::size_t code_points = 0;
    for (const TextSpan& s : spans) code_points += utf8_length(s.text);
    // With nothing shown, a stand-in character says where the first one would stand.
    const bool empty = code_points == 0;
    if (empty)
        spans = {TextSpan{"0", text->color()}};
    const TextLayout layout = layout_text(spans, style, r.width, FontLibrary::shared());
    if (layout.glyphs.empty() || layout.lines.empty())
        return std::nullopt;
    const PositionedGlyph& last = layout.glyphs.back();
    const TextLine& line = layout.lines[std::min<std::size_t>(last.line, layout.lines.size() - 1)];
    float x = 0.0f;
    if (empty) {
        x = line.x;
        if (style.align == TextAlign::Center)
            x += line.width * 0.5f;
        else if (style.align == TextAlign::Right)
            x += line.width;
    } else {
        // Spaces after the last glyph are not laid out as glyphs: the caret goes past them.
        const std::size_t trailing =
            code_points - 1 - std::min<std::size_t>(last.source_index, code_points - 1);
        // For "ab" and two spaces the last glyph's index is 1, so trailing is 4 - 1 - 1 = 2 space
        // advances. The inner minimum keeps the unsigned subtraction from wrapping.
        x = last.x + last.advance +
            static_cast<float>(trailing) * (last.font ? last.font->metrics(U' ').advance : 0.0f);
    }
    const float height = last.font ? last.font->height() : line.height;
    // The caret thickens with the font but stays at least 2 wide: size 24 gives 2, size 64 gives
    // 4.
    const float width = std::max(2.0f, std::round(static_cast<float>(style.font_size) / 16.0f));
    // The text block hangs from the top of its rectangle, as the renderer places it.
    float top = r.y + r.height;
    const float block = empty ? line.height : layout.size.y;
    // Here y grows upwards: in a rectangle 100 high, a block 40 high starts 30 below the top for
    // Middle and 60 for Bottom.
    if (text->vertical_alignment() == Text::VerticalAlignment::Middle)
        top -= (r.height - block) * 0.5f;
    else if (text->vertical_alignment() == Text::VerticalAlignment::Bottom)
        top -= r.height - block;
    const float line_top = top - line.top;
    // Text wider than its rectangle would push the caret out, so it stops at the right edge. The
    // later maximum with r.x lets the left edge win if the rectangle is narrower than the caret.
    const float x0 = std::min(r.x + x, r.x + r.width - width);
    // From the text's rectangle into this input's.
    const auto to_input = rect().world_matrix().inverse();
    if (!to_input)
        return std::nullopt;
    // The right-hand matrix applies first: text to world, then world to this input.
    const Affine2D m = *to_input * shown->rect().world_matrix();
    const Vec2 a = m.apply({std::max(r.x, x0), line_top - height});
    const Vec2 b = m.apply({std::max(r.x, x0) + width, line_top});
    // A mirroring transform can swap the corners, so the smaller coordinates and absolute
    // differences keep the size from going negative.
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

void TextInput::draw_mesh(MeshSink& sink) const {
    if (!caret_on_)
        return;
    const auto caret = caret_rect();
    if (!caret)
        return;
    const SceneObject* shown = text_object_.get();
    const Text* text = shown ? shown->get_component<Text>() : nullptr;
    const Color color = text ? text->color() : Color::white();
    const Rect& c = *caret;
    const MeshVertex quad[4] = {
        {{c.x, c.y}, {0, 1}, color},
        {{c.x + c.width, c.y}, {1, 1}, color},
        {{c.x + c.width, c.y + c.height}, {1, 0}, color},
        {{c.x, c.y + c.height}, {0, 0}, color},
    };
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    sink.add_triangles(nullptr, quad, kQuad);
}

void TextInput::write(TemplateWriter& out) const {
    Selectable::write(out);
    out.set("text", text_);
    out.set("characterLimit", limit_);
    out.set_enum("contentType", static_cast<int>(content_type_), kContentTypes);
    out.set_object("textObject", text_object_.get());
    out.set_object("placeholder", placeholder_.get());
}

void TextInput::read(TemplateReader& in) {
    Selectable::read(in);
    // The text goes straight into the field, so listeners are not told; awake later shows it.
    in.get("text", text_);
    in.get("characterLimit", limit_);
    int t = static_cast<int>(content_type_);
    in.get_enum("contentType", t, kContentTypes);
    content_type_ = static_cast<ContentType>(t);
    in.get_object("textObject", [this](SceneObject* o) { text_object_ = o ? o->ref() : nullptr; });
    in.get_object("placeholder", [this](SceneObject* o) { placeholder_ = o ? o->ref() : nullptr; });
}

}  // namespace pelumo
