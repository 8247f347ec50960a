// Scrolls the vertical scroll area on its object from top to bottom at a steady pace, so that a
// long text read aloud reaches its end with the narration: StartAutoScroll(seconds) waits one
// second, then moves the normalised position from where it is towards 0 (the bottom) by
// 1 / seconds per second, and stays at the bottom.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {

class ScrollArea;

class ScrollRectAutoScroll : public Component {
public:
    static constexpr std::string_view kTypeName = "ScrollRectAutoScroll";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kPerFrame; }

    // Starts scrolling over `timeLen` seconds; nothing unless it is positive.
    void StartAutoScroll(float timeLen);
    // One step of `dt` seconds (the per-frame update calls it while scrolling).
    void Scroll(float dt);

    ScrollArea* scroll_area() const { return _scrollRect.get(); }

    bool bAuto = false;
    float _delayRemaining = 0.0f;
    float _step = 0.0f;
    bool _resetOnEnable = true;
    float _lastScrollAmount = 0.0f;
    float _lastVerticalPosition = 1.0f;
    // Kept for templates that set them; the pace comes from StartAutoScroll alone.
    float _delay = 2.0f;
    float _scrollRate = 50.0f;

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;
    void update() override;

private:
    Ref<ScrollArea> _scrollRect;
};

}  // namespace pelumo
