/*
 * Feeding calls only queue; begin_frame() moves the queues into the frame's lists and works out
 * the held, pressed, released and delta state from them.
 */
#include "engine/input/input.h"

namespace pelumo {

void Input::pointer_down(Vec2 position) {
    queued_.push_back({PointerEventKind::Down, position});
}
void Input::pointer_move(Vec2 position) {
    queued_.push_back({PointerEventKind::Move, position});
}
void Input::pointer_up(Vec2 position) {
    queued_.push_back({PointerEventKind::Up, position});
}
void Input::back_key() {
    ++queued_back_;
}

void Input::text_typed(std::string text) {
    if (!text.empty())
        queued_text_.push_back({TextEdit::Kind::Type, std::move(text)});
}
void Input::text_erase() {
    queued_text_.push_back({TextEdit::Kind::Erase, {}});
}
void Input::text_enter() {
    queued_text_.push_back({TextEdit::Kind::Enter, {}});
}

// Lists already handed to the current frame stay. With `held_` cleared, an Up that arrives later
// is dropped by begin_frame().
void Input::reset() {
    queued_.clear();
    queued_text_.clear();
    queued_back_ = 0;
    held_ = false;
}

void Input::begin_frame() {
    frame_events_.clear();
    frame_text_.clear();
    frame_text_.swap(queued_text_);
    pressed_this_frame_ = false;
    released_this_frame_ = false;
    // Several back presses queued between two frames count as one.
    back_this_frame_ = queued_back_ > 0;
    queued_back_ = 0;
    const Vec2 start = position_;
    for (const PointerInput& e : queued_) {
        switch (e.kind) {
            case PointerEventKind::Down:
                // `continue` skips the whole event, so it neither moves the pointer nor reaches
                // frame_events(). A Down and Up in one frame set both flags and leave `held_`
                // false.
                if (held_)
                    continue;  // a second finger: only the primary pointer counts
                held_ = true;
                pressed_this_frame_ = true;
                break;
            case PointerEventKind::Move:
                break;
            case PointerEventKind::Up:
                if (!held_)
                    continue;
                held_ = false;
                released_this_frame_ = true;
                break;
        }
        position_ = e.position;
        frame_events_.push_back(e);
    }
    queued_.clear();
    // Net movement: from (0, 0) through (5, 0) to (3, 4) gives (3, 4).
    delta_ = position_ - start;
}

}  // namespace pelumo
