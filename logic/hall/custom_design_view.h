// `CustomDesignView`: the base of the list item views that bind a model to one item object.
// CollectViews finds the item's elements once, AfterInitAction is a hook after creation (the
// app does not call it), UpdateByItemIndex shows a model. All three do nothing here.
#pragma once

#include <memory>

#include "logic/hall/custom_base_item_model.h"

namespace pelumo {
class SceneObject;
}

namespace Hotfix::UI {

class CustomDesignView {
public:
    virtual ~CustomDesignView() = default;
    virtual void CollectViews(pelumo::SceneObject* /*root*/) {}
    virtual void AfterInitAction(int /*index*/) {}
    virtual void UpdateByItemIndex(const std::shared_ptr<CustomBaseItemModel>& /*model*/) {}
};

}  // namespace Hotfix::UI
