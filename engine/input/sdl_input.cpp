/*
 * Translates one SDL event per call into at most one call on the Input object, and returns whether
 * it made one. Mouse and touch both become the same pointer down, move and up calls in window
 * coordinates. finger_active_ and finger_ carry the tracked finger from its down event to its
 * matching up event, so that the touch events in between can be checked against it.
 */
#include "engine/input/sdl_input.h"

namespace pelumo {

bool SdlInputFeeder::feed(const SDL_Event& e, int window_w, int window_h) {
    // Scales a finger position to the window: x = 0.5 in a window 1280 wide becomes 640.
    const auto touch_pos = [&](float x, float y) {
        return Vec2{x * static_cast<float>(window_w), y * static_cast<float>(window_h)};
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            input_->pointer_down({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            input_->pointer_up({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                return false;
            input_->pointer_move({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            return true;
        case SDL_FINGERDOWN:
            // While one finger is tracked, another one is ignored here, and its later events fail
            // the id checks below.
            if (finger_active_)
                return false;
            finger_active_ = true;
            finger_ = e.tfinger.fingerId;
            input_->pointer_down(touch_pos(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERMOTION:
            if (!finger_active_ || e.tfinger.fingerId != finger_)
                return false;
            input_->pointer_move(touch_pos(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERUP:
            if (!finger_active_ || e.tfinger.fingerId != finger_)
                return false;
            finger_active_ = false;
            input_->pointer_up(touch_pos(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_TEXTINPUT:
            input_->text_typed(e.text.text);
            return true;
        case SDL_KEYDOWN:
            // Tested before the repeat check, so a held backspace keeps erasing while held enter
            // and back keys act once.
            if (e.key.keysym.sym == SDLK_BACKSPACE) {
                input_->text_erase();
                return true;
            }
            if (e.key.repeat)
                return false;
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
                input_->text_enter();
                return true;
            }
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                input_->back_key();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace pelumo
