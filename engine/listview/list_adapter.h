// What a list view asks of the code that fills it. The adapter makes holders (by default a copy
// of the list's item template under its content root) and binds the item at a holder's position
// to the holder's object; the list recycles holders while it scrolls, so one holder shows many
// positions over its life. ListModelAdapter keeps a list of models and hands each bind to a
// callback with the item's object and its model.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/ref.h"

namespace pelumo {

class ListView;
class SceneObject;

// One item object of a list and the position it shows (-1 while it is a spare).
class ListItemHolder {
public:
    explicit ListItemHolder(SceneObject& root);
    virtual ~ListItemHolder() = default;
    ListItemHolder(const ListItemHolder&) = delete;
    ListItemHolder& operator=(const ListItemHolder&) = delete;

    // The item's object; null once it was destroyed.
    SceneObject* root() const { return root_.get(); }
    int item_index() const { return index_; }

private:
    friend class ListView;
    Ref<SceneObject> root_;
    int index_ = -1;
};

class ListAdapter {
public:
    virtual ~ListAdapter() = default;

    // A new holder for the item at `index`: a copy of the list's item template under its
    // content root, by default. Null (with a log line) when there is nothing to copy.
    virtual std::unique_ptr<ListItemHolder> create_holder(ListView& list, int index);
    // Shows the item at `holder.item_index()` on the holder's object.
    virtual void update_holder(ListView& list, ListItemHolder& holder) = 0;
    // Whether items have sizes of their own (then item_size() gives each); by default every
    // item has the list's item size.
    virtual bool sizes_vary() const { return false; }
    virtual float item_size(int /*index*/) const { return 0.0f; }
    // The number of items when the adapter knows it (the list takes it when the adapter is
    // set); negative when the list's own count is to be kept.
    virtual int item_count() const { return -1; }

    // The list this adapter is set on, or null.
    ListView* list() const { return list_.get(); }

private:
    friend class ListView;
    Ref<ListView> list_;
};

// An adapter over a list of models.
template <class Model>
class ListModelAdapter : public ListAdapter {
public:
    // Called whenever the list binds an item object to a position: (item object, model).
    std::function<void(SceneObject&, Model&)> on_update_item;

    std::vector<Model>& data() { return data_; }
    const std::vector<Model>& data() const { return data_; }

    // Replaces every item; the list rebuilds (at once, or when it initialises).
    void reset_items(std::vector<Model> items);

    int item_count() const override { return static_cast<int>(data_.size()); }

    void update_holder(ListView&, ListItemHolder& holder) override {
        const int i = holder.item_index();
        SceneObject* root = holder.root();
        if (!root || i < 0 || i >= static_cast<int>(data_.size()) || !on_update_item)
            return;
        on_update_item(*root, data_[static_cast<std::size_t>(i)]);
    }

private:
    std::vector<Model> data_;
};

}  // namespace pelumo

#include "engine/listview/list_view.h"

namespace pelumo {

template <class Model>
void ListModelAdapter<Model>::reset_items(std::vector<Model> items) {
    data_ = std::move(items);
    if (ListView* l = list())
        l->set_item_count(static_cast<int>(data_.size()));
}

}  // namespace pelumo
