/*
 * Owns a tree of objects under a hidden world object and drives their components through four
 * frame phases. Enabling a component puts it on flat lists by the kind of frame work it has and
 * queues its start; each pass then walks one list instead of the tree. Destruction goes in two
 * steps: hooks run and references are cleared first, while the memory is buried until no list is
 * being iterated. Loads that are ready replace the unkept roots at the beginning of update, before
 * starts run. Canvases are kept in a separate registry, from which the draw order is worked out on
 * demand.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/template.h"

namespace pelumo {

namespace {
// Live scenes, oldest first; the newest is the current one.
std::vector<Scene*>& live_scenes() {
    // A function-local static is built on first use, so a scene created during static
    // initialisation still finds the list ready.
    static std::vector<Scene*> scenes;
    return scenes;
}
}  // namespace

// The smaller of the two ratios wins, so neither side of the design rectangle overflows the
// window. At 960x1080 the ratios are 0.5 and 1, giving 0.5. A zero or negative result becomes 1,
// because canvas_size() divides by it.
float Screen::scale() const {
    const float sx = static_cast<float>(width) / kDesignResolution.x;
    const float sy = static_cast<float>(height) / kDesignResolution.y;
    const float s = std::min(sx, sy);
    return s > 0.0f ? s : 1.0f;
}

// The side that did not decide the scale gets the extra room: a 960x1080 window has scale 0.5 and
// so a canvas of 1920x2160.
Vec2 Screen::canvas_size() const {
    const float s = scale();
    return {static_cast<float>(width) / s, static_cast<float>(height) / s};
}

// The negative y scale turns y-up into y-down, and the translation puts the design origin at the
// window's centre. At 1920x1080, design point (0, 540) lands on pixel (960, 0), the middle of the
// top edge.
Affine2D Screen::canvas_to_window() const {
    const float s = scale();
    return {s, 0, 0, -s, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
}

// --- flat lists

void Scene::FlatList::add(Component* c, std::int32_t& slot) {
    // A slot of -1 means "not listed". A component that is already listed keeps its place, so
    // adding it twice cannot get it called twice per pass.
    if (slot >= 0)
        return;
    slot = static_cast<std::int32_t>(items.size());
    items.push_back(c);
}

void Scene::FlatList::remove(std::int32_t& slot) {
    if (slot < 0)
        return;
    // The entry is blanked, not erased: erasing would shift the later items, making their stored
    // slots wrong and letting a running pass skip one.
    items[static_cast<std::size_t>(slot)] = nullptr;
    slot = -1;
    has_holes = true;
}

// Moves the surviving items down over the holes in order and rewrites each one's stored slot: in
// [A, null, C], C goes from slot 2 to 1. It does nothing while a pass is running, since the pass
// walks by index.
void Scene::FlatList::compact(std::int32_t Component::*slot) {
    if (!has_holes || iterating > 0)
        return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (Component* c = items[i]) {
            c->*slot = static_cast<std::int32_t>(out);
            items[out++] = c;
        }
    }
    items.resize(out);
    has_holes = false;
}

// --- scene

Scene::Scene(FrameLoop* loop) : loop_(loop), world_(SceneObject::create("")) {
    // The world is tied to the scene by hand instead of through enter_scene(). From here on,
    // whatever is added below it enters the scene through add_child().
    world_->scene_ = this;
    world_->rect_.set_size_delta({0, 0});
    live_scenes().push_back(this);
    // The hooks capture `this`, which is why a scene cannot be copied and why the destructor takes
    // them out again. Without a loop, the phase methods have to be called directly.
    if (loop_) {
        hooks_.push_back(loop_->add_hook(FramePhase::Fixed, [this] { fixed_update(); }));
        hooks_.push_back(loop_->add_hook(FramePhase::Update, [this] { update(); }));
        hooks_.push_back(loop_->add_hook(FramePhase::LateUpdate, [this] { late_update(); }));
        hooks_.push_back(loop_->add_hook(FramePhase::EndOfFrame, [this] { end_of_frame(); }));
    }
}

Scene::~Scene() {
    // If another loop is current by now, loop_ is only compared and not followed.
    if (loop_ && FrameLoop::current() == loop_) {
        for (auto id : hooks_) loop_->remove_hook(id);
    }
    // Every object gets its destroy hooks, roots last to first.
    while (!world_->children_.empty()) world_->children_.back()->destroy_immediate();
    // The loop above only buried the objects. Freeing them here runs their destructors while the
    // scene's lists and queues still exist.
    free_buried();
    std::erase(live_scenes(), this);
}

Scene* Scene::current() {
    return live_scenes().empty() ? nullptr : live_scenes().back();
}

SceneObject* Scene::create_object(std::string name, SceneObject* parent) {
    return add(SceneObject::create(std::move(name)), parent);
}

// A null parent stands for the world, which makes the object a root. The object is taken by value,
// so on each refusal it is deleted on return and the caller gets null.
SceneObject* Scene::add(std::unique_ptr<SceneObject> object, SceneObject* parent) {
    if (parent && parent->scene_ != this) {
        Log::error("Scene::add: the parent \"" + parent->name() + "\" is not in this scene");
        return nullptr;
    }
    if (parent && parent->destroyed_)
        return nullptr;
    return (parent ? parent : world_.get())->add_child(std::move(object));
}

// Returns a copy, so a caller may destroy or reparent roots while walking the result.
std::vector<SceneObject*> Scene::roots() const {
    std::vector<SceneObject*> out;
    out.reserve(world_->children_.size());
    for (const auto& r : world_->children_) out.push_back(r.get());
    return out;
}

std::size_t Scene::root_count() const {
    return world_->children_.size();
}

// Splits off the first segment as the root's name and leaves the rest to SceneObject::find:
// "UI/DefaultCanvas" looks for "DefaultCanvas" below "UI". When several roots share the name, the
// search goes on to the next one if the rest is not found. For "UI/" the rest is empty, which
// yields the root itself.
SceneObject* Scene::find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string_view root_name = path.substr(0, slash);
    if (root_name.empty())
        return nullptr;
    for (const auto& r : world_->children_) {
        if (r->name() != root_name || r->destroyed_)
            continue;
        if (slash == std::string_view::npos)
            return r.get();
        if (SceneObject* hit = r->find(path.substr(slash + 1)))
            return hit;
    }
    return nullptr;
}

SceneObject* Scene::deep_find(std::string_view name) const {
    return world_->deep_find(name);
}

void Scene::destroy_unkept_roots() {
    // The loop runs over a copy because destroy_immediate() erases from the world's children.
    for (SceneObject* r : roots()) {
        if (!r->kept_)
            r->destroy_immediate();
    }
}

std::vector<SceneObject*> Scene::load(const Template& scene_template) {
    std::vector<SceneObject*> added;
    load_tree(scene_template.build(), scene_template.name(), added);
    return added;
}

// Takes a tree that is already built, so a failed build is noticed before anything of the current
// scene is destroyed.
bool Scene::load_tree(std::unique_ptr<SceneObject> tree, const std::string& name,
                      std::vector<SceneObject*>& added) {
    if (!tree)
        return false;
    destroy_unkept_roots();
    // Roots are taken from the front to keep the template's order. Each one awakes and is enabled
    // inside add() before the next is moved, so an awake hook cannot find later roots of the same
    // template yet.
    while (!tree->children_.empty()) {
        std::unique_ptr<SceneObject> child = std::move(tree->children_.front());
        tree->children_.erase(tree->children_.begin());
        // add_child() refuses an object that still has a parent.
        child->parent_ = nullptr;
        if (SceneObject* r = add(std::move(child)))
            added.push_back(r);
    }
    Log::info("Scene loaded: " + name);
    return true;
}

// The operation is shared: the caller feeds or cancels it, and the scene holds it until it is
// done, however long activation is held back.
std::shared_ptr<SceneLoadOperation> Scene::begin_load(std::string scene_name) {
    auto op = std::make_shared<SceneLoadOperation>(std::move(scene_name));
    pending_loads_.push_back(op);
    return op;
}

void Scene::activate_pending_loads() {
    if (pending_loads_.empty())
        return;
    // Activation may destroy objects whose hooks begin other loads: work on a copy.
    std::vector<std::shared_ptr<SceneLoadOperation>> pending = pending_loads_;
    for (const auto& op : pending) {
        // Readiness is checked just before each activation, so an operation cancelled by hooks of
        // an earlier one is skipped. When two are ready, the second destroys the unkept roots the
        // first brought in.
        if (!op->ready_to_activate())
            continue;
        std::vector<SceneObject*> added;
        if (load_tree(op->scene_template()->build(), op->scene_name(), added))
            op->activated();
        else
            op->activation_failed("its template does not build (see the line before)");
    }
    // Cancelled and failed operations count as done and leave as well. Those still fetching, held
    // back or begun during the loop stay for a later update.
    std::erase_if(pending_loads_, [](const auto& op) { return op->is_done(); });
}

void Scene::set_screen_size(int width, int height) {
    // A size without area is ignored and the last usable one stays.
    if (width <= 0 || height <= 0)
        return;
    if (screen_.width == width && screen_.height == height)
        return;
    screen_.width = width;
    screen_.height = height;
    note_change();
    for (const auto& entry : canvases_) {
        entry.object->rect().mark_dirty();
        entry.object->notify_rect_changed();
    }
    world_->rect_.mark_dirty();
}

// --- frame

void Scene::component_enabled(Component& c) {
    if (c.work_ & kPerFrame)
        update_list_.add(&c, c.slot_update_);
    if (c.work_ & kLateFrame)
        late_list_.add(&c, c.slot_late_);
    if (c.work_ & kFixedFrame)
        fixed_list_.add(&c, c.slot_fixed_);
    // start_pending_ stops a component that is switched off and on before its start from being
    // queued twice.
    if (!c.started_ && !c.start_pending_) {
        c.start_pending_ = true;
        start_queue_.push_back(c.ref());
    }
}

void Scene::component_disabled(Component& c) {
    // No check of the work flags is needed, since remove() ignores a slot of -1. A queued start is
    // left in place; run_starts() drops it if the component is still disabled by then.
    update_list_.remove(c.slot_update_);
    late_list_.remove(c.slot_late_);
    fixed_list_.remove(c.slot_fixed_);
    // The holes close after the next pass over each list, so removing many stays linear.
}

void Scene::run_starts() {
    if (start_queue_.empty())
        return;
    std::vector<Ref<Component>> queue;
    // Swapping the queue out lets start() enable other components without disturbing this loop.
    // Those start at the next run_starts(), and run_list() passes over them until then.
    queue.swap(start_queue_);
    for (auto& r : queue) {
        Component* c = r.get();
        if (!c)
            continue;
        // Cleared before the enabled check, otherwise a component skipped here could not be queued
        // again.
        c->start_pending_ = false;
        if (c->started_ || !c->live_enabled_)
            continue;  // queued again when enabled
        // Set before the call, so a component that toggles itself inside start() is not queued for
        // a second start.
        c->started_ = true;
        c->start();
    }
}

// Calls one method on each started, enabled component of a list. The count is fixed up front, so
// components added during the pass wait for the next one: with three items, a fourth added by the
// first is not called. Access is by index because an add may reallocate the vector.
void Scene::run_list(FlatList& list, std::int32_t Component::*slot, void (Component::*call)()) {
    ++list.iterating;
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (c && c->live_enabled_ && c->started_)
            (c->*call)();
    }
    // A counter, not a flag, so that with nested passes only the outermost one closes the holes.
    --list.iterating;
    list.compact(slot);
}

void Scene::fixed_update() {
    run_starts();
    run_list(fixed_list_, &Component::slot_fixed_, &Component::fixed_update);
    free_buried();
}

void Scene::update() {
    // Activation comes before the starts, so a new scene's components start and get their first
    // update within this same call.
    activate_pending_loads();
    run_starts();
    run_list(update_list_, &Component::slot_update_, &Component::update);
    free_buried();
}

void Scene::late_update() {
    // No starts run here: a component enabled during update() gets its first late update only
    // after a later run_starts().
    run_list(late_list_, &Component::slot_late_, &Component::late_update);
    free_buried();
}

void Scene::schedule_destroy(SceneObject& object) {
    // Queued as a weak reference, so a target destroyed directly in the meantime reads as null and
    // is skipped.
    destroy_queue_.push_back(object.ref());
}
void Scene::schedule_destroy(Component& component) {
    component_destroy_queue_.push_back(component.ref());
}

void Scene::end_of_frame() {
    // Destruction asked for while this runs (by on_destroy hooks) also happens now.
    while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
        std::vector<Ref<SceneObject>> objects;
        objects.swap(destroy_queue_);
        for (auto& r : objects) {
            if (SceneObject* o = r.get())
                o->destroy_immediate();
        }
        std::vector<Ref<Component>> comps;
        comps.swap(component_destroy_queue_);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c || c->destroyed_)
                continue;
            SceneObject& owner = c->object();
            // Marked before refresh_live(), so that the component counts as gone when it is
            // switched off. The token is cleared only after on_destroy(), which lets references to
            // the component still resolve inside that hook.
            c->destroyed_ = true;
            c->refresh_live();
            if (c->awoken_)
                c->on_destroy();
            c->token_->alive = false;
            auto& list = owner.components_;
            // The component is looked up after its hooks have run, since they may have changed the
            // list. It is buried rather than freed on the spot.
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->get() == c) {
                    bury(std::move(*it));
                    list.erase(it);
                    break;
                }
            }
            owner.mark_changed();
        }
    }
    // Layouts come after destruction, so they are computed without the objects removed in this
    // frame.
    rebuild_layouts();
    free_buried();
}

void Scene::request_layout(Component* piece) {
    if (!piece)
        return;
    // A piece is queued once however often it asks; the search is linear in the number of waiting
    // pieces.
    for (const auto& r : layout_queue_) {
        if (r.get() == piece)
            return;
    }
    layout_queue_.push_back(piece->ref());
}

void Scene::rebuild_layouts() {
    // Pieces may ask for each other (a fitter after its layout group); a few rounds settle it.
    for (int round = 0; round < 8 && !layout_queue_.empty(); ++round) {
        std::vector<Ref<Component>> queue;
        queue.swap(layout_queue_);
        // Deepest first, so a parent's size fitting sees its children's final sizes.
        std::vector<std::pair<std::size_t, Component*>> order;
        for (auto& r : queue) {
            if (Component* c = r.get()) {
                std::size_t depth = 0;
                // The object itself counts, so a root has depth 1 and its child 2. The sort below
                // is stable, so pieces of equal depth keep the order in which they asked.
                for (SceneObject* o = &c->object(); o; o = o->parent()) ++depth;
                order.emplace_back(depth, c);
            }
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [depth, c] : order) {
            if (c->live_enabled_)
                c->rebuild_layout();
        }
    }
    if (!layout_queue_.empty()) {
        Log::warn("Scene: layout did not settle after 8 rounds");
        // Requests that remain are dropped, so two pieces that keep asking for each other do not
        // carry on into the next frame.
        layout_queue_.clear();
    }
}

void Scene::bury(std::unique_ptr<SceneObject> object) {
    buried_objects_.push_back(std::move(object));
}
void Scene::bury(std::unique_ptr<Component> component) {
    buried_components_.push_back(std::move(component));
}

void Scene::free_buried() {
    // A component further up the call stack may be among the buried ones, so nothing is freed
    // until every pass has ended.
    if (update_list_.iterating || late_list_.iterating || fixed_list_.iterating)
        return;
    while (!buried_objects_.empty() || !buried_components_.empty()) {
        // The lists are moved into locals that die at the end of each round. A destructor that
        // buries something more then adds to the members, and the loop picks it up.
        auto objects = std::move(buried_objects_);
        auto comps = std::move(buried_components_);
        buried_objects_.clear();
        buried_components_.clear();
    }
}

std::size_t Scene::per_frame_count() const {
    std::size_t n = 0;
    for (Component* c : update_list_.items) n += c ? 1 : 0;
    return n;
}

// --- canvases and draw order

void Scene::register_canvas(SceneObject* object, int sort_order) {
    // Registering a known canvas again only updates its sort order, so each object has at most one
    // entry.
    for (auto& e : canvases_) {
        if (e.object == object) {
            e.sort_order = sort_order;
            structure_changed();
            return;
        }
    }
    canvases_.push_back({object, sort_order});
    structure_changed();
}

void Scene::unregister_canvas(SceneObject* object) {
    std::erase_if(canvases_, [&](const CanvasEntry& e) { return e.object == object; });
    structure_changed();
}

namespace {
// Sibling indexes from the root down: compares objects in tree (pre-)order.
std::vector<std::size_t> tree_position(const SceneObject* o) {
    std::vector<std::size_t> out;
    for (; o; o = o->parent()) out.push_back(o->sibling_index());
    std::reverse(out.begin(), out.end());
    return out;
}
}  // namespace

std::vector<SceneObject*> Scene::canvases() const {
    std::vector<const CanvasEntry*> top;
    for (const auto& e : canvases_) {
        bool nested = false;
        for (const auto& other : canvases_) {
            // A canvas below another one is left out here; visit_draw_order() reaches it inside
            // the outer canvas's subtree, where its own sort order has no effect.
            if (other.object != e.object && e.object->is_descendant_of(other.object)) {
                nested = true;
                break;
            }
        }
        if (!nested)
            top.push_back(&e);
    }
    std::vector<std::pair<std::vector<std::size_t>, const CanvasEntry*>> keyed;
    for (const CanvasEntry* e : top) keyed.emplace_back(tree_position(e->object), e);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second->sort_order != b.second->sort_order) {
            return a.second->sort_order < b.second->sort_order;
        }
        return a.first < b.first;
    });
    std::vector<SceneObject*> out;
    for (const auto& k : keyed) out.push_back(k.second->object);
    return out;
}

namespace {
void visit_subtree(SceneObject& o, const std::function<bool(SceneObject&)>& visit) {
    // An inactive object ends the descent, since nothing below it can be active in the hierarchy.
    // The loop runs directly over the child list, so `visit` must not add, remove or reorder
    // children.
    if (!o.active_in_hierarchy())
        return;
    if (!visit(o))
        return;
    for (const auto& c : o.children()) visit_subtree(*c, visit);
}
}  // namespace

void Scene::visit_draw_order(const std::function<bool(SceneObject&)>& visit) const {
    for (SceneObject* canvas : canvases()) visit_subtree(*canvas, visit);
}

namespace {
// Writes parents before children, one line each, such as "UI/Menu - A B" for an inactive object
// with components of types A and B.
void dump_subtree(const SceneObject& o, std::string& out) {
    out += o.path();
    out += o.active_in_hierarchy() ? " +" : " -";
    for (const auto& c : o.components()) {
        if (c->destroyed())
            continue;
        out += ' ';
        out += c->type_name();
    }
    out += '\n';
    for (const auto& c : o.children()) dump_subtree(*c, out);
}
}  // namespace

std::string Scene::dump(const SceneObject* below) const {
    std::string out;
    if (below) {
        dump_subtree(*below, out);
    } else {
        for (const auto& r : world_->children_) dump_subtree(*r, out);
    }
    return out;
}

}  // namespace pelumo
