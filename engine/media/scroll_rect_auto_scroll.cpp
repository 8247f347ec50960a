/*
 * Turns a duration into a per-second step and applies it to the scroll area from the per-frame
 * update. StartAutoScroll arms the step and the countdown, and update feeds the frame time to
 * Scroll while bAuto is set. Scroll reads the position back from the scroll area before moving it,
 * so a move made elsewhere between frames is continued from, not overwritten.
 */
#include "engine/media/scroll_rect_auto_scroll.h"

#include <algorithm>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/ui/scroll_area.h"

namespace pelumo {

namespace {
constexpr float kStartDelay = 1.0f;
}

void ScrollRectAutoScroll::awake() {
    _scrollRect = Ref<ScrollArea>(object().get_component<ScrollArea>());
    if (!_scrollRect) {
        Log::warn("ScrollRectAutoScroll: no scroll area on " + object().name());
        return;
    }
    _scrollRect->set_vertical_normalized_position(1.0f);
    _lastVerticalPosition = 1.0f;
}

void ScrollRectAutoScroll::StartAutoScroll(float timeLen) {
    // Negated so that NaN is refused along with zero and negative durations.
    if (!(timeLen > 0.0f))
        return;
    bAuto = true;
    _delayRemaining = kStartDelay;
    // 20 seconds give 0.05 per second; anything under one second is clamped to 1, a full pass per
    // second.
    _step = std::clamp(1.0f / timeLen, 0.0f, 1.0f);
    if (_resetOnEnable && _scrollRect) {
        _scrollRect->stop_movement();
        _scrollRect->set_vertical_normalized_position(1.0f);
        _lastVerticalPosition = _scrollRect->vertical_normalized_position();
    }
}

void ScrollRectAutoScroll::update() {
    if (bAuto)
        Scroll(static_cast<float>(Time::delta()));
}

void ScrollRectAutoScroll::Scroll(float dt) {
    if (_delayRemaining > 0.0f) {
        // The call that uses up the delay moves nothing; scrolling begins with the next one.
        _delayRemaining -= dt;
        return;
    }
    if (!_scrollRect)
        return;
    const float position = _scrollRect->vertical_normalized_position();
    if (position <= 0.0f) {
        _lastScrollAmount = 0.0f;
        _lastVerticalPosition = position;
        return;
    }
    const float next = std::max(0.0f, position - _step * dt);
    _lastScrollAmount = position - next;
    _scrollRect->set_vertical_normalized_position(next);
    _lastVerticalPosition = next;
}

void ScrollRectAutoScroll::write(TemplateWriter& out) const {
    out.set("resetOnEnable", _resetOnEnable);
    out.set("delay", _delay);
    out.set("scrollRate", _scrollRate);
}

void ScrollRectAutoScroll::read(TemplateReader& in) {
    in.get("resetOnEnable", _resetOnEnable);
    in.get("delay", _delay);
    in.get("scrollRate", _scrollRate);
}

}  // namespace pelumo
