#include "engine/ui/controls.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/pointer_relay.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "engine/ui/toggle.h"

namespace pelumo {

void register_controls(ComponentRegistry& registry) {
    registry.add<Image>(std::string(Image::kTypeName));
    registry.add<Text>(std::string(Text::kTypeName));
    registry.add<Button>(std::string(Button::kTypeName));
    registry.add<Toggle>(std::string(Toggle::kTypeName));
    registry.add<Slider>(std::string(Slider::kTypeName));
    registry.add<TextInput>(std::string(TextInput::kTypeName));
    registry.add<ScrollBar>(std::string(ScrollBar::kTypeName));
    registry.add<ScrollArea>(std::string(ScrollArea::kTypeName));
    registry.add<Mask>(std::string(Mask::kTypeName));
    registry.add<Canvas>(std::string(Canvas::kTypeName));
    registry.add<Camera>(std::string(Camera::kTypeName));
    registry.add<PointerEventRelay>(std::string(PointerEventRelay::kTypeName));
    registry.add<VerticalLayoutGroup>(std::string(VerticalLayoutGroup::kTypeName));
    registry.add<ContentSizeFitter>(std::string(ContentSizeFitter::kTypeName));
    registry.add<LayoutElement>(std::string(LayoutElement::kTypeName));
}

namespace {
// In the shared engine library every module's objects are linked whole, so this runs when the
// library loads and the controls are known before any template is read.
const bool registered = [] {
    register_controls();
    return true;
}();
}  // namespace

}  // namespace pelumo
