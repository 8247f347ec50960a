// Text input: editable content with a placeholder shown while it is empty, a character limit,
// a content type (any text, whole or decimal numbers, hidden password), a change event for
// every edit and an end event when editing ends. A click focuses it; the keyboard's typed text,
// erase and enter keys of each frame (Input::frame_text(), fed by the platform) go to the focused
// input (TextInput::focused()) in its update; enter ends editing.
// While it has focus the input draws a caret after the last character of its text object, on
// for half a second and off for half a second (steady again after each edit); each toggle
// marks the input changed, so an idle screen redraws only the caret's rectangle.
#pragma once

#include <optional>
#include <string>

#include "engine/core/geometry.h"
#include "engine/render/mesh_drawer.h"
#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace pelumo {

class Text;

class TextInput : public Selectable, public PointerClickHandler, public MeshDrawer {
public:
    // How long the caret stays on, and then off.
    static constexpr double kCaretBlinkSeconds = 0.5;

    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Password };

    static constexpr std::string_view kTypeName = "TextInput";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kPerFrame; }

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

    // Whether the caret is drawn now (focused, interactable, in the on half of its blink).
    bool caret_shown() const { return caret_on_; }
    // Where the caret is drawn, in the local space of this input's rectangle: after the last
    // character the text object shows, or where the first would go when it shows none. Empty
    // without a text object.
    std::optional<Rect> caret_rect() const;
    void draw_mesh(MeshSink& sink) const override;

    Event<const std::string&> on_value_changed;
    Event<const std::string&> on_end_edit;

    void on_pointer_click(PointerEventData& e) override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;
    void update() override;
    void on_disable() override;

private:
    std::string filtered(std::string_view typed, bool whole_text) const;
    void show();
    // Shows the caret and starts its blink again (focus, edits); hides it when not focused.
    void restart_caret();
    void set_caret(bool on);

    std::string text_;
    int limit_ = 0;
    ContentType content_type_ = ContentType::Standard;
    Ref<SceneObject> text_object_;
    Ref<SceneObject> placeholder_;
    bool caret_on_ = false;
    double blink_start_ = 0.0;
};

}  // namespace pelumo
