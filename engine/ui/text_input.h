// Text input: editable content with a placeholder shown while it is empty, a character limit,
// a content type (any text, whole or decimal numbers, hidden password), a change event for
// every edit and an end event when editing ends. A click focuses it; the platform's typed text
// goes to the focused input (TextInput::focused()).
#pragma once

#include <string>

#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace pelumo {

class Text;

class TextInput : public Selectable, public PointerClickHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Password };

    static constexpr std::string_view kTypeName = "TextInput";
    std::string_view type_name() const override { return kTypeName; }

    const std::string& text() const { return text_; }
    // Replaces the content (cut to the character limit); the change event fires when it
    // changed, as if it had been typed.
    void set_text(std::string text);
    void set_text_without_notify(std::string text);
    // Inserts typed text at the end, keeping only the characters the content type allows.
    void type(std::string_view typed);
    // Removes the last character.
    void backspace();

    // 0: no limit; otherwise the most characters the content may hold.
    int character_limit() const { return limit_; }
    void set_character_limit(int limit);
    ContentType content_type() const { return content_type_; }
    void set_content_type(ContentType t);

    SceneObject* text_object() const { return text_object_.get(); }
    SceneObject* placeholder() const { return placeholder_.get(); }
    void set_text_object(SceneObject* o);
    void set_placeholder(SceneObject* o);

    bool focused_now() const;
    void focus();
    // Ends editing: the end event fires with the content.
    void end_edit();
    // The input being edited, or null.
    static TextInput* focused();

    Event<const std::string&> on_value_changed;
    Event<const std::string&> on_end_edit;

    void on_pointer_click(PointerEventData& e) override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;
    void on_disable() override;

private:
    std::string filtered(std::string_view typed, bool whole_text) const;
    void show();

    std::string text_;
    int limit_ = 0;
    ContentType content_type_ = ContentType::Standard;
    Ref<SceneObject> text_object_;
    Ref<SceneObject> placeholder_;
};

}  // namespace pelumo
