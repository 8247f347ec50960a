/*
 * Implements the tree nodes: ownership of children and components, activation, path lookup, moving
 * and destruction. An object is built detached; joining a scene through add_child() awakes its
 * whole subtree first and enables it afterwards. Active state flows from parent to child, while
 * change marks climb from an object to the world. Hooks may alter the tree at nearly every step,
 * so loops work on snapshots or check bounds again, and destroyed objects are handed to the scene
 * for burial instead of being deleted. Links go through parent_, which includes the hidden world;
 * parent() hides it.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene.h"

namespace pelumo {

namespace {
// Splits "A/B/C" into its non-empty parts.
template <class F>
bool for_each_segment(std::string_view path, F&& f) {
    std::size_t pos = 0;
    // `<=` allows one last round on an empty rest, as after "A/". Empty parts are skipped, so
    // "A//B/" gives A and B, and an empty path succeeds without calling `f` at all.
    while (pos <= path.size()) {
        const std::size_t next = path.find('/', pos);
        const std::string_view part =
            path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (!part.empty() && !f(part))
            return false;
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
    return true;
}
}  // namespace

std::unique_ptr<SceneObject> SceneObject::create(std::string name) {
    return std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Cleared first, so references to this object already read null while its children and
    // components are being destroyed.
    token_->alive = false;
    // Children and components go with the object; their tokens die in their destructors.
    children_.clear();
    components_.clear();
}

SceneObject* SceneObject::parent() const {
    if (!parent_)
        return nullptr;
    // The world is an implementation detail: a root reports no parent although parent_ is set.
    if (scene_ && parent_ == &scene_->world())
        return nullptr;
    return parent_;
}

SceneObject* SceneObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

void SceneObject::set_active(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    // An object without a parent is treated as if its parent were active, so a detached tree has a
    // meaningful state too.
    const bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
    update_active_in_hierarchy(parent_active);
    mark_changed();
    if (SceneObject* p = parent())
        p->notify_children_changed();
}

void SceneObject::update_active_in_hierarchy(bool parent_active) {
    const bool now = active_ && parent_active && !destroyed_;
    // What lies below depends only on this value, so when it stays the same the walk can stop
    // here.
    if (now == active_in_hierarchy_)
        return;
    active_in_hierarchy_ = now;
    // Hooks may change the tree; walk snapshots and skip what got destroyed meanwhile.
    const std::size_t count = components_.size();
    // Both bounds matter: the first leaves out components added by a hook, the second guards
    // against a list that has become shorter.
    for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
        components_[i]->refresh_live();
    }
    std::vector<SceneObject*> kids;
    kids.reserve(children_.size());
    for (const auto& c : children_) kids.push_back(c.get());
    for (SceneObject* c : kids) {
        // An earlier sibling's hook may have destroyed this child or moved it elsewhere, in which
        // case it no longer takes its state from here.
        if (!c->destroyed_ && c->parent_ == this)
            c->update_active_in_hierarchy(active_in_hierarchy_);
    }
}

void SceneObject::enter_scene(Scene* scene) {
    // First every object learns its scene and every component awakes, then the active ones
    // are enabled (so awake may look up siblings and children of the same copy).
    std::vector<SceneObject*> order;
    // An explicit stack gives parents before children. Children are pushed in reverse, so a root
    // with A (holding A1) and B is visited as root, A, A1, B.
    std::vector<SceneObject*> stack{this};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        o->scene_ = scene;
        o->rect_.dirty_ = false;  // force the mark below to walk the subtree
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    rect_.mark_dirty();
    for (SceneObject* o : order) {
        // A component added by an awake hook is left out, since attach_component() has already
        // awoken it.
        const std::size_t count = o->components_.size();
        for (std::size_t i = 0; i < count && i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.awoken_ || c.destroyed_)
                continue;
            // Filled in before the component is enabled, because Scene::component_enabled()
            // chooses its lists from it.
            c.work_ = c.frame_work();
            c.awoken_ = true;
            c.awake();
        }
    }
    // Enable: recompute active-in-hierarchy from the parent, then refresh every component.
    for (SceneObject* o : order) {  // parents come before their children
        // Only the flags are written in this pass; the components are refreshed in the next one,
        // once the flags of the whole subtree are right.
        o->active_in_hierarchy_ =
            o->active_ && !o->destroyed_ && (o->parent_ ? o->parent_->active_in_hierarchy_ : true);
    }
    for (SceneObject* o : order) {
        if (o->destroyed_)
            continue;
        const std::size_t count = o->components_.size();
        for (std::size_t i = 0; i < count && i < o->components_.size(); ++i) {
            o->components_[i]->refresh_live();
        }
    }
    scene->structure_changed();
}

// Takes ownership in every case: a refused child is deleted on return. A child that belongs to a
// tree is refused because its old parent owns it too.
SceneObject* SceneObject::add_child(std::unique_ptr<SceneObject> child) {
    if (!child)
        return nullptr;
    if (child->scene_ || child->parent_) {
        Log::error("SceneObject::add_child: \"" + child->name_ +
                   "\" is already in a tree; move it with set_parent");
        return nullptr;
    }
    if (destroyed_) {
        Log::error("SceneObject::add_child: \"" + name_ + "\" is destroyed; \"" + child->name_ +
                   "\" is dropped");
        return nullptr;
    }
    SceneObject* raw = child.get();
    // Linked in before enter_scene(), so awake hooks can already see the parent and siblings.
    raw->parent_ = this;
    children_.push_back(std::move(child));
    if (scene_) {
        raw->enter_scene(scene_);
    } else {
        // Only the child's own flag is set here; the flags of its subtree are worked out again
        // when it enters a scene.
        raw->active_in_hierarchy_ = raw->active_ && active_in_hierarchy_;
    }
    notify_children_changed();
    mark_changed();
    return raw;
}

SceneObject* SceneObject::create_child(std::string name) {
    return add_child(create(std::move(name)));
}

void SceneObject::detach_from_parent(std::unique_ptr<SceneObject>& out) {
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == this) {
            // Ownership moves to the caller before the slot is erased; otherwise erasing would
            // delete this object while its method is running.
            out = std::move(*it);
            siblings.erase(it);
            break;
        }
    }
    parent_ = nullptr;
}

bool SceneObject::is_descendant_of(const SceneObject* ancestor) const {
    // Starts at the parent, so an object is not its own descendant. The world counts as an
    // ancestor of everything in the scene.
    for (const SceneObject* o = parent_; o; o = o->parent_) {
        if (o == ancestor)
            return true;
    }
    return false;
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world) {
    if (destroyed_)
        return;
    if (!scene_) {
        Log::error("SceneObject::set_parent: \"" + name_ +
                   "\" is not in a scene; add it with add_child or Scene::add");
        return;
    }
    if (new_parent && new_parent->scene_ != scene_) {
        Log::error("SceneObject::set_parent: \"" + name_ + "\" and \"" + new_parent->name_ +
                   "\" are not in the same scene");
        return;
    }
    // Moving an object below its own subtree would make a ring that is cut off from the world.
    if (new_parent == this || (new_parent && new_parent->is_descendant_of(this))) {
        Log::error("SceneObject::set_parent: \"" + name_ + "\" cannot go below itself");
        return;
    }
    SceneObject* target = new_parent ? new_parent : &scene_->world();
    // Asking for the present parent changes nothing, not even the sibling order; otherwise the
    // object goes to the end.
    if (target == parent_)
        return;

    // Read before the move, since both may depend on the parent.
    const Affine2D old_world = rect_.world_matrix();
    const Vec2 old_size = rect_.size();

    SceneObject* old_parent = parent_;
    std::unique_ptr<SceneObject> self;
    detach_from_parent(self);
    parent_ = target;
    target->children_.push_back(std::move(self));
    // Cleared so that mark_dirty() does not stop at an already dirty rectangle and leave the
    // subtree unmarked.
    rect_.dirty_ = false;
    rect_.mark_dirty();

    if (keep_world) {
        // A target without an inverse, for example one scaled to zero, leaves the local values as
        // they were.
        const auto inv = target->rect_.world_matrix().inverse();
        if (inv) {
            const Affine2D m = *inv * old_world;
            // Takes the matrix apart into scale and rotation. With a=0, b=2, c=-3, d=0 the x scale
            // is 2, the angle 90 degrees and the determinant 6, so the y scale is 3. Dividing the
            // determinant keeps the sign of a mirrored object. Shear cannot be expressed this way
            // and is lost.
            const float sx = std::sqrt(m.a * m.a + m.b * m.b);
            const float rot = std::atan2(m.b, m.a) * 180.0f / std::numbers::pi_v<float>;
            const float sy = sx > 0.0f ? m.determinant() / sx : 0.0f;
            // Tiny angles left by rounding snap to zero, so repeated moves do not leave an object
            // slightly turned.
            rect_.set_rotation(std::fabs(rot) < 1e-4f ? 0.0f : rot);
            rect_.set_scale({sx, sy});
            rect_.set_size(old_size);
            rect_.set_local_position({m.tx, m.ty});
        }
    }
    // Runs after placement, so hooks triggered by a change of activity see the object in its new
    // position.
    update_active_in_hierarchy(target->active_in_hierarchy_);
    if (old_parent && old_parent != &scene_->world())
        old_parent->notify_children_changed();
    if (old_parent)
        old_parent->mark_changed();
    target->notify_children_changed();
    mark_changed();
    scene_->structure_changed();
}

std::size_t SceneObject::sibling_index() const {
    if (!parent_)
        return 0;
    const auto& s = parent_->children_;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].get() == this)
            return i;
    }
    return 0;
}

void SceneObject::set_sibling_index(std::size_t index) {
    if (!parent_)
        return;
    auto& s = parent_->children_;
    const std::size_t from = sibling_index();
    // The list holds at least this object, so size() - 1 cannot wrap around.
    index = std::min(index, s.size() - 1);
    if (from == index)
        return;
    auto self = std::move(s[from]);
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(from));
    // `index` is the final position: moving A to 2 in [A, B, C, D] first leaves [B, C, D] and then
    // gives [B, C, A, D].
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    parent_->mark_changed();
    if (parent_ != (scene_ ? &scene_->world() : nullptr))
        parent_->notify_children_changed();
    if (scene_)
        scene_->structure_changed();
}

void SceneObject::set_as_last_sibling() {
    if (parent_)
        set_sibling_index(parent_->children_.size() - 1);
}
void SceneObject::set_as_first_sibling() {
    set_sibling_index(0);
}

// Follows one segment at a time and takes the first living child of that name. It does not go back
// to try a second child of the same name when a later segment fails. ".." from a root fails, since
// parent() is null there.
SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* at = this;
    const bool found = for_each_segment(path, [&](std::string_view part) {
        if (part == "..") {
            at = at->parent();
            return at != nullptr;
        }
        if (part == ".")
            return true;
        for (const auto& c : at->children_) {
            if (c->name_ == part && !c->destroyed_) {
                at = c.get();
                return true;
            }
        }
        return false;
    });
    return found ? const_cast<SceneObject*>(at) : nullptr;
}

// Tries the whole path at this object before going down, so "Panel/Title" matches below any living
// descendant that has such a child. A direct match wins over deeper ones.
SceneObject* SceneObject::deep_find(std::string_view name_or_path) const {
    if (SceneObject* direct = find(name_or_path))
        return direct;
    for (const auto& c : children_) {
        if (c->destroyed_)
            continue;
        if (SceneObject* hit = c->deep_find(name_or_path))
            return hit;
    }
    return nullptr;
}

std::string SceneObject::path() const {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = this; o; o = o->parent()) chain.push_back(o);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty())
            out += '/';
        out += (*it)->name_;
    }
    return out;
}

// Climbs to the nearest common ancestor with ".." and goes down by name: from UI/A/X to UI/B that
// is two steps up to UI, then B, giving "../../B". Objects in separate trees have no common
// ancestor and yield nothing.
std::optional<std::string> SceneObject::relative_path_to(const SceneObject* target) const {
    if (!target)
        return std::nullopt;
    if (target == this)
        return std::string(".");
    // Nearest common ancestor.
    std::vector<const SceneObject*> up_chain;
    for (const SceneObject* o = this; o; o = o->parent_) up_chain.push_back(o);
    std::vector<const SceneObject*> down;
    const SceneObject* common = nullptr;
    for (const SceneObject* o = target; o; o = o->parent_) {
        if (std::find(up_chain.begin(), up_chain.end(), o) != up_chain.end()) {
            common = o;
            break;
        }
        down.push_back(o);
    }
    if (!common)
        return std::nullopt;
    std::string out;
    for (const SceneObject* o = this; o != common; o = o->parent_) {
        if (!out.empty())
            out += '/';
        out += "..";
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        if (!out.empty())
            out += '/';
        out += (*it)->name_;
    }
    return out;
}

Component* SceneObject::add_component(std::string_view type_name) {
    auto c = ComponentRegistry::global().create(type_name);
    if (!c) {
        Log::error("SceneObject::add_component: unknown component type \"" +
                   std::string(type_name) + "\" on \"" + name_ + "\"");
        return nullptr;
    }
    return attach_component(std::move(c));
}

Component* SceneObject::attach_component(std::unique_ptr<Component> component) {
    // A component belongs to one object for life; one that already has an owner is refused.
    if (!component || component->object_)
        return nullptr;
    Component* raw = component.get();
    raw->object_ = this;
    components_.push_back(std::move(component));
    // Outside a scene the component merely waits, and enter_scene() awakes it later.
    if (scene_ && !destroyed_) {
        raw->work_ = raw->frame_work();
        raw->awoken_ = true;
        raw->awake();
        raw->refresh_live();
    }
    mark_changed();
    return raw;
}

Component* SceneObject::get_component(std::string_view type_name) const {
    for (const auto& c : components_) {
        if (!c->destroyed_ && c->type_name() == type_name)
            return c.get();
    }
    return nullptr;
}

void SceneObject::destroy() {
    // Repeated calls queue the object once. It stays usable until end_of_frame() carries out the
    // request.
    if (destroyed_ || destroy_marked_)
        return;
    destroy_marked_ = true;
    if (scene_)
        scene_->schedule_destroy(*this);
}

void SceneObject::run_destroy_hooks() {
    // Set before any hook runs, so a hook that destroys this object again returns at once and
    // children added from now on are refused.
    destroyed_ = true;
    destroy_marked_ = true;
    // The size is read again each turn, so a component attached by a hook is also marked
    // destroyed. It was not awoken, so it gets no on_destroy().
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyed_)
            continue;
        c.destroyed_ = true;
        c.refresh_live();  // on_disable when it was enabled
        if (c.awoken_)
            c.on_destroy();
    }
    std::vector<SceneObject*> kids;
    for (const auto& k : children_) kids.push_back(k.get());
    // Children follow their parent, from a snapshot, because hooks may change the child list.
    for (SceneObject* k : kids) {
        if (!k->destroyed_)
            k->run_destroy_hooks();
    }
}

// Kills every reference into the subtree at once. The destructors would do so too, but only when
// the buried memory is freed.
void SceneObject::clear_tokens() {
    token_->alive = false;
    for (const auto& c : components_) c->token_->alive = false;
    for (const auto& k : children_) k->clear_tokens();
}

void SceneObject::destroy_immediate() {
    if (destroyed_)
        return;
    if (!scene_) {
        Log::error("SceneObject::destroy_immediate: \"" + name_ +
                   "\" is not in a scene; drop its owner instead");
        return;
    }
    if (this == &scene_->world())
        return;
    // All hooks finish before the first token is cleared, so hooks can still reach other parts of
    // the subtree through references.
    run_destroy_hooks();
    clear_tokens();
    // Saved because detaching clears parent_, and the old parent still has to be told.
    SceneObject* old_parent = parent_;
    Scene* scene = scene_;
    std::unique_ptr<SceneObject> self;
    detach_from_parent(self);
    if (old_parent) {
        old_parent->mark_changed();
        if (old_parent != &scene->world() && !old_parent->destroyed_) {
            old_parent->notify_children_changed();
        }
    }
    scene->structure_changed();
    // Buried instead of deleted, since the call may come from a method of this object or of one of
    // its components.
    if (self)
        scene->bury(std::move(self));
}

void SceneObject::keep_across_scenes() {
    SceneObject* root = this;
    while (root->parent()) root = root->parent();
    // The flag sits on the root because destroy_unkept_roots() looks only there. It does not
    // travel along if this object is later moved below another root.
    root->kept_ = true;
}

bool SceneObject::kept_across_scenes() const {
    const SceneObject* root = this;
    while (root->parent()) root = root->parent();
    return root->kept_;
}

void SceneObject::mark_changed() {
    // Climbs through parent_ up to the world, so each ancestor's version also covers changes below
    // it. The cost grows with depth.
    for (SceneObject* o = this; o; o = o->parent_) ++o->visual_version_;
    if (scene_)
        scene_->note_change();
}

void SceneObject::notify_children_changed() {
    // Components added by a callback are not told of the change that was already under way.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.live_enabled_)
            c.on_children_changed();
    }
}

void SceneObject::notify_rect_changed() {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.live_enabled_)
            c.on_rect_changed();
    }
    // A child's new rectangle counts as a change of the parent's children, so the parent's enabled
    // components hear of it as well. Roots have no parent to tell.
    if (SceneObject* p = parent()) {
        for (std::size_t i = 0; i < p->components_.size(); ++i) {
            Component& c = *p->components_[i];
            if (c.live_enabled_)
                c.on_children_changed();
        }
    }
}

}  // namespace pelumo
