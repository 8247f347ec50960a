// Input: one primary pointer (touch or mouse), the back key and typed text (characters, the
// erase key, the enter key) for the focused text input. The platform layer (and the
// automation runner) feed events at any time; begin_frame() applies what arrived since the last
// frame, so state read during a frame (pressed this frame, released this frame, delta) is stable
// for the whole frame. Positions are window pixels, origin top-left, y down.
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace pelumo {

enum class PointerEventKind { Down, Move, Up };

struct PointerInput {
    PointerEventKind kind;
    Vec2 position;
};

// One edit typed on a keyboard: characters (UTF-8), the erase key or the enter key.
struct TextEdit {
    enum class Kind { Type, Erase, Enter };
    Kind kind;
    std::string text;  // what was typed, for Type
};

class Input {
public:
    // --- feeding
    void pointer_down(Vec2 position);
    void pointer_move(Vec2 position);
    void pointer_up(Vec2 position);
    void back_key();
    void text_typed(std::string text);
    void text_erase();
    void text_enter();
    // Forgets queued events and releases the pointer without events (focus lost).
    void reset();

    // --- the frame
    // Applies the events fed since the previous call; the EventSystem calls it once per frame.
    void begin_frame();
    // The pointer events of this frame, in the order they came.
    const std::vector<PointerInput>& frame_events() const { return frame_events_; }
    // The text edits of this frame, in the order they came.
    const std::vector<TextEdit>& frame_text() const { return frame_text_; }

    // --- reading
    bool pointer_held() const { return held_; }
    bool pointer_pressed_this_frame() const { return pressed_this_frame_; }
    bool pointer_released_this_frame() const { return released_this_frame_; }
    Vec2 pointer_position() const { return position_; }
    // Movement of the pointer during this frame.
    Vec2 pointer_delta() const { return delta_; }
    bool back_pressed_this_frame() const { return back_this_frame_; }
    // A handler that acts on this frame's back key takes it: later readers in the same frame see
    // no press (a web page going back in its history keeps the app's own back handling out).
    void take_back_key() { back_this_frame_ = false; }

    // --- text entry
    // Whether something is being edited and wants typed text: the window then turns the
    // platform's text input on (a phone shows its on-screen keyboard, a desktop its input
    // method) and off again when editing ends.
    void want_text_entry(bool on) { text_entry_ = on; }
    bool text_entry_wanted() const { return text_entry_; }

private:
    std::vector<PointerInput> queued_;
    std::vector<PointerInput> frame_events_;
    std::vector<TextEdit> queued_text_;
    std::vector<TextEdit> frame_text_;
    int queued_back_ = 0;
    bool held_ = false;
    bool pressed_this_frame_ = false;
    bool released_this_frame_ = false;
    bool back_this_frame_ = false;
    bool text_entry_ = false;
    Vec2 position_;
    Vec2 delta_;
};

}  // namespace pelumo
