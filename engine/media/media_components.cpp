#include "engine/media/media_components.h"

#include "engine/media/scroll_rect_auto_scroll.h"
#include "engine/media/seq_animation.h"

namespace pelumo {

void register_media_components(ComponentRegistry& registry) {
    registry.add<ScrollRectAutoScroll>(std::string(ScrollRectAutoScroll::kTypeName));
    registry.add<SeqAnimation>(std::string(SeqAnimation::kTypeName));
}

namespace {
// In the shared engine library every module's objects are linked whole, so this runs when the
// library loads, before any template is read.
const bool registered = [] {
    register_media_components();
    return true;
}();
}  // namespace

}  // namespace pelumo
