/*
 * Connects a list view to a vector of models and a per-item callback. AttachTo creates the adapter
 * and gives it to the list; ResetItemModel supplies the models, and the list then calls
 * update_holder to fill its items. The list is held by reference and looked up on every use, so
 * calls do nothing once it is gone.
 */
#include "logic/hall/custom_base_scroll_view.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"

namespace Hotfix::UI {

std::shared_ptr<CustomBaseScrollView> CustomBaseScrollView::AttachTo(
    pelumo::SceneObject* listObject) {
    pelumo::ListView* list = listObject ? listObject->get_component<pelumo::ListView>() : nullptr;
    if (!list) {
        pelumo::Log::error("没有找到列表组件:" + (listObject ? listObject->path() : std::string()));
        return nullptr;
    }
    auto adapter = std::make_shared<CustomBaseScrollView>();
    adapter->m_list = list->ref<pelumo::ListView>();
    list->set_adapter(adapter);
    return adapter;
}

void CustomBaseScrollView::ResetItemModel(std::vector<Model> list) {
    // The models are replaced before the count is set, because update_holder reads them by index.
    Data = std::move(list);
    if (pelumo::ListView* l = m_list.get())
        l->set_item_count(ItemCount());
}

bool CustomBaseScrollView::IsInitialized() const {
    const pelumo::ListView* l = m_list.get();
    return l && l->initialized();
}

// Runs the step at once when the list is ready, otherwise on its first initialised event. Without
// a list the step is dropped.
void CustomBaseScrollView::WhenInitialized(std::function<void()> step) {
    pelumo::ListView* l = m_list.get();
    if (!l || !step)
        return;
    if (l->initialized()) {
        step();
        return;
    }
    // Once: the listener removes itself after the first initialised event.
    auto id = std::make_shared<pelumo::Event<>::ListenerId>(0);
    // The listener captures the list reference and not the adapter. Its id is shared because it is
    // known only after add_listener returns.
    pelumo::Ref<pelumo::ListView> ref = m_list;
    *id = l->on_initialized.add_listener([ref, id, step] {
        if (pelumo::ListView* list = ref.get())
            list->on_initialized.remove_listener(*id);
        step();
    });
}

void CustomBaseScrollView::Refresh() {
    if (pelumo::ListView* l = m_list.get())
        l->refresh();
}

void CustomBaseScrollView::ScrollTo(int index, float offset, float pivot) {
    if (pelumo::ListView* l = m_list.get())
        l->scroll_to(index, offset, pivot);
}

CustomBaseParams CustomBaseScrollView::Params() const {
    const pelumo::ListView* l = m_list.get();
    return l ? CustomBaseParams{l->item_template(), l->content()} : CustomBaseParams{};
}

void CustomBaseScrollView::update_holder(pelumo::ListView&, pelumo::ListItemHolder& holder) {
    const int i = holder.item_index();
    pelumo::SceneObject* root = holder.root();
    // With three models only indexes 0 to 2 pass, which keeps the unsigned cast and the access in
    // range.
    if (!root || i < 0 || i >= ItemCount() || !OnUpdateItem)
        return;
    OnUpdateItem(root, Data[static_cast<std::size_t>(i)]);
}

}  // namespace Hotfix::UI
