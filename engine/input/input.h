// Input: one primary pointer (touch or mouse) and the back key. The platform layer (and the
// automation runner) feed events at any time; begin_frame() applies what arrived since the last
// frame, so state read during a frame (pressed this frame, released this frame, delta) is stable
// for the whole frame. Positions are window pixels, origin top-left, y down.
#pragma once

#include <vector>

#include "engine/core/geometry.h"

namespace pelumo {

enum class PointerEventKind { Down, Move, Up };

struct PointerInput {
    PointerEventKind kind;
    Vec2 position;
};

class Input {
public:
    // --- feeding
    void pointer_down(Vec2 position);
    void pointer_move(Vec2 position);
    void pointer_up(Vec2 position);
    void back_key();
    // Forgets queued events and releases the pointer without events (focus lost).
    void reset();

    // --- the frame
    // Applies the events fed since the previous call; the EventSystem calls it once per frame.
    void begin_frame();
    // The pointer events of this frame, in the order they came.
    const std::vector<PointerInput>& frame_events() const { return frame_events_; }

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

private:
    std::vector<PointerInput> queued_;
    std::vector<PointerInput> frame_events_;
    int queued_back_ = 0;
    bool held_ = false;
    bool pressed_this_frame_ = false;
    bool released_this_frame_ = false;
    bool back_this_frame_ = false;
    Vec2 position_;
    Vec2 delta_;
};

}  // namespace pelumo
