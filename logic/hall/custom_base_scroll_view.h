// `CustomBaseScrollView`: the app's adapter over the engine's virtualised list view. It keeps the
// list's models (`Data`), makes an item object per holder by copying the list's item template
// under its content root, and hands every bind of an item object to a position to
// `OnUpdateItem` with that object and the position's model. It also fronts what the app uses of
// the list itself: whether it has initialised, its initialised event, rebinding the visible
// items, the item count and scrolling to a position.
//
//   auto list = CustomBaseScrollView::AttachTo(listObject);
//   list->OnUpdateItem = [](pelumo::SceneObject* root, std::shared_ptr<CustomBaseItemModel> m) {};
//   list->ResetItemModel(models);
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/listview/list_adapter.h"
#include "engine/listview/list_view.h"
#include "engine/scene/ref.h"
#include "logic/hall/custom_base_item_model.h"

namespace Hotfix::UI {

// What an item object is made from: the item template and the root it is copied under.
struct CustomBaseParams {
    pelumo::SceneObject* itemPrefab = nullptr;
    pelumo::SceneObject* content = nullptr;
};

// One item object of the list and the position it shows; it adds nothing to the engine's holder.
using CustomBaseViewHolder = pelumo::ListItemHolder;

class CustomBaseScrollView : public pelumo::ListAdapter {
public:
    using Model = std::shared_ptr<CustomBaseItemModel>;
    using UpdateItem = std::function<void(pelumo::SceneObject*, const Model&)>;

    // The adapter set on the list view of `listObject`; null (logged) when it has none.
    static std::shared_ptr<CustomBaseScrollView> AttachTo(pelumo::SceneObject* listObject);

    // The items, in list order.
    std::vector<Model> Data;
    // Called whenever the list binds an item object to a position: (item object, its model).
    UpdateItem OnUpdateItem;

    // Replaces every item and rebuilds the list (at once, or when it initialises).
    void ResetItemModel(std::vector<Model> list);

    bool IsInitialized() const;
    // `step` when the list has initialised: at once when it has, else on its initialised event.
    void WhenInitialized(std::function<void()> step);
    // Binds every visible item again.
    void Refresh();
    int ItemCount() const { return static_cast<int>(Data.size()); }
    // Puts the point `pivot` of item `index` at `offset` of the viewport (both normalised).
    void ScrollTo(int index, float offset, float pivot);
    CustomBaseParams Params() const;
    pelumo::ListView* List() const { return m_list.get(); }

    // Holders come from the engine's default: a copy of the item template under the content
    // root, made active.
    void update_holder(pelumo::ListView& list, pelumo::ListItemHolder& holder) override;
    int item_count() const override { return ItemCount(); }

private:
    pelumo::Ref<pelumo::ListView> m_list;
};

}  // namespace Hotfix::UI
