// Feeds SDL's events into Input: mouse buttons and motion (left button), touch fingers (the
// first finger down is the primary pointer), the back key (Escape on desktop, AC Back on
// Android), and typed text: SDL's text events, the backspace key (repeating while held) and the
// enter key. Mouse events SDL synthesises from touches are skipped, so a touch counts once.
#pragma once

#include <SDL2/SDL_events.h>

#include "engine/input/input.h"

namespace pelumo {

class SdlInputFeeder {
public:
    explicit SdlInputFeeder(Input& input) : input_(&input) {}
    // Returns true when the event was input. `window_w` x `window_h` is the window in pixels
    // (touch positions arrive normalised).
    bool feed(const SDL_Event& event, int window_w, int window_h);

private:
    Input* input_;
    bool finger_active_ = false;
    SDL_FingerID finger_ = 0;
};

}  // namespace pelumo
