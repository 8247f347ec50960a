/*
 * Keeps a small pool of item objects matched to the part of a long list that the viewport shows.
 * initialize() hooks the scroll area's change event, lays out the content and runs the first
 * sync(); before that nothing is shown. Later movement is followed by sync(), which asks layout_
 * for the visible range, turns holders outside it into spares and binds spares or new holders to
 * uncovered positions. Changes of count or adapter go through set_item_count(), which lays out
 * again and rebinds. The scroll offset is not stored but derived from the content's position.
 */
#include "engine/listview/list_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/listview/list_adapter.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/ui/scroll_area.h"

namespace pelumo {
namespace {

// An animated scroll ends on the frame whose time reaches its end, despite rounding in the sum.
constexpr double kTimeEpsilon = 1e-6;

float along(Vec2 v, bool horizontal) {
    return horizontal ? v.x : v.y;
}

}  // namespace

ListView::ListView() = default;
ListView::~ListView() = default;

void ListView::set_item_template(SceneObject* object) {
    item_template_ = object ? object->ref() : nullptr;
}

void ListView::set_adapter(std::shared_ptr<ListAdapter> adapter) {
    // Holders belong to the adapter that made them.
    for (auto& h : holders_) {
        if (SceneObject* root = h->root())
            root->destroy();
    }
    holders_.clear();
    if (adapter_)
        adapter_->list_ = nullptr;
    adapter_ = std::move(adapter);
    warned_no_adapter_ = false;
    if (!adapter_)
        return;
    // The back reference is how an adapter reaches its list, as ListModelAdapter::reset_items()
    // does to pass on a new count.
    adapter_->list_ = ref<ListView>();
    if (const int n = adapter_->item_count(); n >= 0)
        count_ = n;
    // Before initialisation the count is just stored, and initialize() lays out with it later.
    if (initialized_)
        set_item_count(count_);
}

ScrollArea* ListView::scroll_area() const {
    // The cached reference is empty until initialize() sets it, so earlier callers get the
    // component by lookup.
    if (ScrollArea* a = area_.get())
        return a;
    return attached() ? object().get_component<ScrollArea>() : nullptr;
}

SceneObject* ListView::content() const {
    ScrollArea* a = scroll_area();
    return a ? a->content() : nullptr;
}

float ListView::viewport_length() const {
    ScrollArea* a = scroll_area();
    if (!a || !a->viewport())
        return 0.0f;
    return along(a->viewport()->rect().rect().size(), horizontal);
}

float ListView::content_length() const {
    return static_cast<float>(layout_.length());
}

float ListView::scroll_offset() const {
    ScrollArea* a = scroll_area();
    SceneObject* c = content();
    if (!a || !c || !a->viewport())
        return 0.0f;
    RectTransform& view = a->viewport()->rect();
    const Rect vr = view.rect();
    // y grows upwards, so a vertical list starts at the viewport's top edge, its largest y.
    const Rect cr = c->rect().rect();
    // The viewport's start edge, seen from the content.
    const Vec2 start = horizontal ? Vec2{vr.x, vr.y} : Vec2{vr.x, vr.max().y};
    const auto local = c->rect().world_to_local(view.local_to_world(start));
    if (!local)
        return 0.0f;
    // If the content's top is at local y = 0 and the viewport's top at -120, the offset is 120.
    return horizontal ? local->x - cr.x : cr.max().y - local->y;
}

void ListView::set_scroll_offset(double offset) {
    SceneObject* c = content();
    if (!c)
        return;
    // Moves the content by the difference from the current offset, so its resting position need
    // not be known. Going from 100 to 150 shifts a vertical content up by 50, or a horizontal one
    // left by 50.
    const float delta = static_cast<float>(offset) - scroll_offset();
    Vec2 pos = c->rect().anchored_position();
    if (horizontal) {
        pos.x -= delta;
    } else {
        pos.y += delta;
    }
    c->rect().set_anchored_position(pos);
}

bool ListView::initialize() {
    ScrollArea* a = attached() ? object().get_component<ScrollArea>() : nullptr;
    if (!a) {
        Log::error("ListView \"" + object().path() + "\": no scroll area on its object");
        return false;
    }
    if (!a->content()) {
        Log::error("ListView \"" + object().path() + "\": its scroll area has no content");
        return false;
    }
    a->horizontal = horizontal;
    a->vertical = !horizontal;
    area_ = a->ref<ScrollArea>();
    // The listener captures a Ref and tests it on each call, so an event that arrives after the
    // list is gone does nothing.
    Ref<ListView> self = ref<ListView>();
    scroll_listener_ = a->on_value_changed.add_listener([self](Vec2) {
        if (ListView* l = self.get())
            l->sync();
    });
    if (SceneObject* t = item_template_.get())
        t->set_active(false);  // a pattern, never an item itself
    // Must be set before the sync() below, which returns at once while it is false.
    initialized_ = true;
    layout_items();
    set_scroll_offset(0.0);
    sync(true);
    // Fired last, so listeners already find the first items bound.
    on_initialized.invoke();
    return true;
}

void ListView::layout_items() {
    SceneObject* c = content();
    if (!c)
        return;
    float size = item_size;
    if (size <= 0.0f) {
        if (SceneObject* t = item_template_.get())
            size = along(t->rect().size(), horizontal);
    }
    if (size <= 0.0f && !(adapter_ && adapter_->sizes_vary()))
        Log::warn("ListView \"" + object().path() + "\": items have no size");
    if (adapter_ && adapter_->sizes_vary()) {
        std::vector<double> sizes(static_cast<std::size_t>(count_));
        for (int i = 0; i < count_; ++i) {
            const float s = adapter_->item_size(i);
            // An item without a positive size of its own falls back to the shared size.
            sizes[static_cast<std::size_t>(i)] = s > 0.0f ? s : size;
        }
        layout_.set_sizes(std::move(sizes), spacing, padding_start, padding_end);
    } else {
        layout_.set_fixed(count_, size, spacing, padding_start, padding_end);
    }
    // On the scrolling axis both anchors sit at the start edge, so the size delta is the length
    // itself; with the pivot there too, a change of length extends the content away from its
    // start. The other axis keeps its values.
    RectTransform& r = c->rect();
    const float length = static_cast<float>(layout_.length());
    const Vec2 amin = r.anchor_min();
    const Vec2 amax = r.anchor_max();
    const Vec2 sd = r.size_delta();
    if (horizontal) {
        r.set_anchors({0.0f, amin.y}, {0.0f, amax.y});
        r.set_pivot({0.0f, r.pivot().y});
        r.set_size_delta({length, sd.y});
    } else {
        r.set_anchors({amin.x, 1.0f}, {amax.x, 1.0f});
        r.set_pivot({r.pivot().x, 1.0f});
        r.set_size_delta({sd.x, length});
    }
}

void ListView::set_item_count(int count) {
    count_ = std::max(0, count);
    if (!initialized_)
        return;
    // A running animation aims at an offset computed from the old layout, so it is dropped without
    // calling its callback.
    animation_ = {};
    // Read before the layout changes the content's geometry, then clamped to the new limit: at
    // offset 500, a list whose maximum falls to 300 ends at 300.
    const double keep = scroll_offset();
    layout_items();
    set_scroll_offset(std::clamp(keep, 0.0, layout_.max_scroll(viewport_length())));
    sync(true);
}

void ListView::refresh() {
    if (!adapter_)
        return;
    for (ListItemHolder* h : shown_holders()) adapter_->update_holder(*this, *h);
}

void ListView::place(ListItemHolder& holder, int index) {
    SceneObject* root = holder.root();
    if (!root)
        return;
    RectTransform& r = root->rect();
    const double s = layout_.start(index);
    const double e = layout_.extent(index);
    const Vec2 amin = r.anchor_min();
    const Vec2 amax = r.anchor_max();
    const Vec2 sd = r.size_delta();
    const Vec2 pos = r.anchored_position();
    if (horizontal) {
        r.set_anchors({0.0f, amin.y}, {0.0f, amax.y});
        r.set_size_delta({static_cast<float>(e), sd.y});
        r.set_anchored_position({static_cast<float>(s + r.pivot().x * e), pos.y});
    } else {
        r.set_anchors({amin.x, 1.0f}, {amax.x, 1.0f});
        r.set_size_delta({sd.x, static_cast<float>(e)});
        // The anchored position places the item's pivot, not its edge. With start 100, extent 40
        // and pivot 0.5, y is -100 - 20 = -120.
        r.set_anchored_position({pos.x, static_cast<float>(-s - (1.0 - r.pivot().y) * e)});
    }
}

void ListView::sync(bool rebind) {
    // Moving the content or binding an item can lead back here through the scroll listener. The
    // nested call is dropped, as it would change holders_ during the loops below; the next update
    // catches up.
    if (!initialized_ || syncing_)
        return;
    syncing_ = true;
    // Removes holders whose object was destroyed elsewhere, because the loops below use root()
    // without a null check.
    std::erase_if(holders_, [](const auto& h) { return h->root() == nullptr; });
    const double from = scroll_offset();
    const ListLayout::Range range = layout_.visible(from, from + viewport_length());
    auto shown = [&](int i) { return i >= range.first && i <= range.last; };
    // Spares are released before anything is bound, so objects leaving one edge serve the other:
    // when the range goes from 3..8 to 5..10, the holders of 3 and 4 take 9 and 10.
    for (auto& h : holders_) {
        if (h->index_ >= 0 && !shown(h->index_)) {
            h->index_ = -1;
            h->root()->set_active(false);
        }
    }
    if (!adapter_) {
        if (!range.empty() && !warned_no_adapter_) {
            Log::warn("ListView \"" + object().path() + "\": no adapter, nothing shown");
            warned_no_adapter_ = true;
        }
        syncing_ = false;
        return;
    }
    for (int i = range.first; i <= range.last; ++i) {
        ListItemHolder* h = holder_for(i);
        // A position that already has a holder is left as it is unless `rebind` is set, which
        // keeps a plain scroll cheap.
        const bool fresh = h == nullptr;
        if (fresh) {
            for (auto& spare : holders_) {
                if (spare->index_ < 0) {
                    h = spare.get();
                    break;
                }
            }
        }
        if (!h) {
            std::unique_ptr<ListItemHolder> made = adapter_->create_holder(*this, i);
            // Leaves the loop rather than the method, so that syncing_ is still cleared; left set,
            // it would block later syncs.
            if (!made || !made->root())
                break;  // the adapter logged why
            h = made.get();
            holders_.push_back(std::move(made));
        }
        if (fresh || rebind) {
            // The index is set before the bind because update_holder() reads the position from the
            // holder.
            h->index_ = i;
            place(*h, i);
            h->root()->set_active(true);
            adapter_->update_holder(*this, *h);
            if (!initialized_)
                break;  // the bind destroyed the list
        }
    }
    syncing_ = false;
}

ListItemHolder* ListView::holder_for(int index) const {
    // Spares carry -1, so a negative index would otherwise match one of them.
    if (index < 0)
        return nullptr;
    for (const auto& h : holders_) {
        if (h->index_ == index && h->root())
            return h.get();
    }
    return nullptr;
}

std::vector<ListItemHolder*> ListView::shown_holders() const {
    std::vector<ListItemHolder*> out;
    for (const auto& h : holders_) {
        if (h->index_ >= 0 && h->root())
            out.push_back(h.get());
    }
    // Recycling leaves holders_ in no particular item order, hence the sort.
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->item_index() < b->item_index(); });
    return out;
}

void ListView::scroll_to(int index, float offset, float item_pivot) {
    animation_ = {};
    if (!initialized_) {
        Log::warn("ListView \"" + object().path() + "\": scroll before it has initialised");
        return;
    }
    set_scroll_offset(layout_.scroll_for(index, offset, item_pivot, viewport_length()));
    if (ScrollArea* a = scroll_area())
        a->stop_movement();
    // Syncs at once, so the holders at the new position can be looked up as soon as this returns.
    sync();
}

void ListView::smooth_scroll_to(int index, float offset, float item_pivot, double seconds,
                                std::function<void()> done, Ease curve) {
    // Without a duration this is a plain jump, and `done` runs before the call returns. Before
    // initialisation scroll_to() just logs a warning and `done` is not called.
    if (seconds <= 0.0 || !initialized_) {
        scroll_to(index, offset, item_pivot);
        if (initialized_ && done)
            done();
        return;
    }
    animation_ = {};
    animation_.active = true;
    animation_.from = scroll_offset();
    // The target is worked out once, here, from the current layout and viewport.
    animation_.to = layout_.scroll_for(index, offset, item_pivot, viewport_length());
    animation_.duration = seconds;
    animation_.started_frame = Time::frame();
    animation_.curve = curve;
    animation_.done = std::move(done);
    if (ScrollArea* a = scroll_area())
        a->stop_movement();
}

void ListView::step_animation() {
    if (!animation_.active)
        return;
    ScrollArea* a = scroll_area();
    if (a && a->dragging()) {
        animation_ = {};  // the finger takes over
        return;
    }
    if (Time::frame() == animation_.started_frame)
        return;  // it moves from the next frame on, like a tween
    animation_.elapsed += Time::delta();
    const bool end = animation_.elapsed >= animation_.duration - kTimeEpsilon;
    // Elapsed time can overshoot, such as 0.31 of 0.30 seconds, so the last step uses exactly 1.
    const float t = end ? 1.0f : static_cast<float>(animation_.elapsed / animation_.duration);
    set_scroll_offset(
        std::lerp(animation_.from, animation_.to, static_cast<double>(ease(animation_.curve, t))));
    if (a)
        a->stop_movement();
    sync();
    if (end) {
        // The callback is moved out and the state reset before it runs, so it can start another
        // smooth scroll without having that wiped afterwards.
        auto done = std::move(animation_.done);
        animation_ = {};
        if (done)
            done();
    }
}

void ListView::start() {
    initialize();
}

void ListView::update() {
    step_animation();
    sync();  // drags moved the content during input
}

void ListView::late_update() {
    sync();  // inertia and springs moved it
}

void ListView::detach_scroll_listener() {
    // Uses the cached reference, since that is the scroll area the listener was added to.
    if (ScrollArea* a = area_.get(); a && scroll_listener_)
        a->on_value_changed.remove_listener(scroll_listener_);
    scroll_listener_ = 0;
}

void ListView::on_destroy() {
    detach_scroll_listener();
    initialized_ = false;
    animation_ = {};
    // Drops the holders without destroying their item objects, unlike set_adapter().
    holders_.clear();
    // The adapter is shared and may outlive the list, so its back reference is cleared.
    if (adapter_)
        adapter_->list_ = nullptr;
}

// The keys must match those in read(), or a written setting would not be found again.
void ListView::write(TemplateWriter& out) const {
    out.set("horizontal", horizontal);
    out.set("itemSize", item_size);
    out.set("spacing", spacing);
    out.set("paddingStart", padding_start);
    out.set("paddingEnd", padding_end);
    out.set_object("itemTemplate", item_template_.get());
}

void ListView::read(TemplateReader& in) {
    in.get("horizontal", horizontal);
    in.get("itemSize", item_size);
    in.get("spacing", spacing);
    in.get("paddingStart", padding_start);
    in.get("paddingEnd", padding_end);
    in.get_object("itemTemplate", [this](SceneObject* o) { set_item_template(o); });
}

void register_list_view(ComponentRegistry& registry) {
    registry.add<ListView>(std::string(ListView::kTypeName));
}

namespace {
// In the shared engine library every module's objects are linked whole, so this runs when the
// library loads and templates know the list view.
const bool registered = [] {
    register_list_view(ComponentRegistry::global());
    return true;
}();
}  // namespace

}  // namespace pelumo
