#include "engine/ui/text_input.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/text/char_class.h"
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
    if (text_ != before)
        on_value_changed.invoke(text_);
}

void TextInput::set_text_without_notify(std::string text) {
    std::string t = filtered(text, true);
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
    std::u32string cps = decode_utf8(text_);
    cps.pop_back();
    set_text(encode_utf8(cps));
}

void TextInput::set_character_limit(int limit) {
    limit_ = limit < 0 ? 0 : limit;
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
    if (SceneObject* p = placeholder_.get())
        p->set_active(text_.empty());
    if (SceneObject* o = text_object_.get()) {
        if (Text* t = o->get_component<Text>()) {
            if (content_type_ == ContentType::Password) {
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
    if (TextInput* other = g_focused.get())
        other->end_edit();
    g_focused = Ref<TextInput>(this);
}

void TextInput::end_edit() {
    if (focused_now())
        g_focused.reset();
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
    if (focused_now())
        end_edit();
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
    in.get("text", text_);
    in.get("characterLimit", limit_);
    int t = static_cast<int>(content_type_);
    in.get_enum("contentType", t, kContentTypes);
    content_type_ = static_cast<ContentType>(t);
    in.get_object("textObject", [this](SceneObject* o) { text_object_ = o ? o->ref() : nullptr; });
    in.get_object("placeholder", [this](SceneObject* o) { placeholder_ = o ? o->ref() : nullptr; });
}

}  // namespace pelumo
