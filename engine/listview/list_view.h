// A virtualised list view: a component beside a scroll area that shows a long list with a few
// item objects. Only the items overlapping the viewport have an object; an object that scrolls
// out becomes a spare and is bound to the next position that scrolls in, so a list with room for
// n items never holds more than n + 2 item objects. Vertical (first item at the top) or
// horizontal (first item at the left); dragging and inertia come from the scroll area, which the
// list sets to scroll along its own axis only.
//
// Set-up: the scroll area on the same object, with its content; an item template (an object,
// usually inactive, that is copied under the content); an adapter. The list takes over the
// content's placement on the scrolling axis (anchored and pivoted at the start, sized to the
// items) and the items' (anchored at the content's start, sized to the item size); the other axis
// stays as laid out. It initialises when it starts (its first frame), then fires on_initialized.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/listview/list_layout.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/ref.h"
#include "engine/tween/easing.h"

namespace pelumo {

class ComponentRegistry;
class ListAdapter;
class ListItemHolder;
class ScrollArea;
class SceneObject;

class ListView : public Component {
public:
    static constexpr std::string_view kTypeName = "ListView";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kPerFrame | kLateFrame; }

    ListView();
    ~ListView() override;

    // --- settings (read when the list initialises or rebuilds)
    bool horizontal = false;
    float item_size = 0.0f;  // along the scrolling axis; 0: the item template's size
    float spacing = 0.0f;
    float padding_start = 0.0f;
    float padding_end = 0.0f;
    SceneObject* item_template() const { return item_template_.get(); }
    void set_item_template(SceneObject* object);

    // The adapter; the list takes its item count when it knows one.
    void set_adapter(std::shared_ptr<ListAdapter> adapter);
    ListAdapter* adapter() const { return adapter_.get(); }

    ScrollArea* scroll_area() const;
    // The scroll area's content: the parent of the item objects.
    SceneObject* content() const;

    // --- state
    bool initialized() const { return initialized_; }
    Event<> on_initialized;

    int item_count() const { return count_; }
    // Changes the number of items and rebuilds: sizes, the content, and every shown item bound
    // again (the scroll offset is kept where it still fits).
    void set_item_count(int count);
    // Rebuilds with the current count (after the models or their sizes changed).
    void rebuild() { set_item_count(count_); }
    // Binds every shown item again.
    void refresh();

    // Scrolls so that the point of item `index` at `item_pivot` (0 its start, 1 its end) lies at
    // `offset` of the viewport (0 its start, 1 its end), as far as the content allows.
    void scroll_to(int index, float offset = 0.0f, float item_pivot = 0.0f);
    // The same over `seconds` along `curve`; a drag or another scroll cancels it (then `done`
    // is not called).
    void smooth_scroll_to(int index, float offset, float item_pivot, double seconds,
                          std::function<void()> done = {}, Ease curve = Ease::OutCubic);
    bool smooth_scrolling() const { return animation_.active; }

    // --- geometry and the item objects
    // Distance from the content's start to the viewport's start along the scrolling axis.
    float scroll_offset() const;
    float viewport_length() const;
    float content_length() const;
    const ListLayout& layout() const { return layout_; }
    // The holder showing `index`, or null when that item has no object now.
    ListItemHolder* holder_for(int index) const;
    // The holders showing items, in item order.
    std::vector<ListItemHolder*> shown_holders() const;
    // Every holder made so far and still alive (shown and spare).
    std::size_t holder_count() const { return holders_.size(); }

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void start() override;
    void update() override;
    void late_update() override;
    void on_destroy() override;

private:
    bool initialize();
    void layout_items();
    void set_scroll_offset(double offset);
    // Brings the item objects in line with the viewport; `rebind` binds every shown item again.
    void sync(bool rebind = false);
    void place(ListItemHolder& holder, int index);
    void step_animation();
    void detach_scroll_listener();

    Ref<SceneObject> item_template_;
    std::shared_ptr<ListAdapter> adapter_;
    Ref<ScrollArea> area_;
    std::uint64_t scroll_listener_ = 0;
    ListLayout layout_;
    int count_ = 0;
    bool initialized_ = false;
    bool syncing_ = false;
    bool warned_no_adapter_ = false;
    std::vector<std::unique_ptr<ListItemHolder>> holders_;

    struct Animation {
        bool active = false;
        double from = 0.0;
        double to = 0.0;
        double elapsed = 0.0;
        double duration = 0.0;
        std::uint64_t started_frame = 0;
        Ease curve = Ease::OutCubic;
        std::function<void()> done;
    } animation_;
};

// Registers "ListView" for templates (done once when the engine library loads).
void register_list_view(ComponentRegistry& registry);

}  // namespace pelumo
