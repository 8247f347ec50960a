/*
 * Builds the default holder for a list item by copying the list's template under its content;
 * ListView::sync() asks for one when it has no spare left, and keeps it.
 */
#include "engine/listview/list_adapter.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

ListItemHolder::ListItemHolder(SceneObject& root) : root_(root.ref()) {}

std::unique_ptr<ListItemHolder> ListAdapter::create_holder(ListView& list, int /*index*/) {
    SceneObject* original = list.item_template();
    SceneObject* parent = list.content();
    if (!original || !parent) {
        Log::error("ListView \"" + list.object().path() +
                   "\": no item template or no content to copy it under");
        return nullptr;
    }
    SceneObject* copy = instantiate(*original, parent);
    if (!copy)
        return nullptr;
    // The list deactivates its template when it initialises, so the copy is switched on
    // explicitly.
    copy->set_active(true);
    return std::make_unique<ListItemHolder>(*copy);
}

}  // namespace pelumo
