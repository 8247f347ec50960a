/*
 * Calls the click listeners when a pointer click arrives while interaction is possible.
 */
#include "engine/ui/button.h"

namespace pelumo {

void Button::on_pointer_click(PointerEventData&) {
    if (!can_interact())
        return;
    on_click.invoke();
}

}  // namespace pelumo
