// A scene object: a named node of the scene tree with an active flag, ordered children (the
// sibling index: first drawn first), components and a layout rectangle. Parents own their
// children; the scene owns the roots. Keep a Ref (ref()) to hold on to an object across frames.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/ref.h"

namespace pelumo {

class Scene;

class SceneObject {
public:
    // A detached object (in no scene yet); add it with Scene::add or SceneObject::add_child.
    static std::unique_ptr<SceneObject> create(std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    // The scene this object belongs to, or null while detached.
    Scene* scene() const { return scene_; }

    // --- active state
    bool active_self() const { return active_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    // --- hierarchy
    // The parent object, or null for a scene root (and a detached object).
    SceneObject* parent() const;
    std::size_t child_count() const { return children_.size(); }
    SceneObject* child(std::size_t index) const;
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    // Moves this object under `parent` (null: a scene root) as its last child. With
    // `keep_world` the world placement stays as it was (position, rotation, scale and size);
    // otherwise the local values are kept. Refuses (with a log line) to move an object below
    // itself or into another scene.
    void set_parent(SceneObject* parent, bool keep_world = true);
    // Takes a detached object as the last child; returns it.
    SceneObject* add_child(std::unique_ptr<SceneObject> child);
    // Creates a new child object.
    SceneObject* create_child(std::string name);
    std::size_t sibling_index() const;
    void set_sibling_index(std::size_t index);  // clamped to the last place
    void set_as_last_sibling();
    void set_as_first_sibling();
    bool is_descendant_of(const SceneObject* ancestor) const;

    // "A/B/C" below this object, one name per level, no deep search; the first child of each
    // name wins. An empty path (or "/" parts) is skipped; ".." goes to the parent. Null if absent.
    SceneObject* find(std::string_view path) const;
    // find(name_or_path) first, then each child in order, depth first; null if nothing matches.
    SceneObject* deep_find(std::string_view name_or_path) const;
    // The full path from the scene root ("UI/DefaultCanvas/Logo").
    std::string path() const;
    // The path from this object to `target` ("A/B", "../C"), or nullopt when they are not in
    // one tree.
    std::optional<std::string> relative_path_to(const SceneObject* target) const;

    // --- components
    template <class T, class... Args>
    T* add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach_component(std::move(c));
        return raw;
    }
    // Adds a component created by its registered type name; null when the name is unknown.
    Component* add_component(std::string_view type_name);
    Component* attach_component(std::unique_ptr<Component> component);
    template <class T>
    T* get_component() const {
        for (const auto& c : components_) {
            if (c->destroyed_)
                continue;
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (c->destroyed_)
                continue;
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        }
        return out;
    }
    // This object's component of kind T or the nearest ancestor's.
    template <class T>
    T* get_component_in_parent() const {
        for (const SceneObject* o = this; o; o = o->parent()) {
            if (T* t = o->get_component<T>())
                return t;
        }
        return nullptr;
    }
    // Depth first, this object first.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_ && scene_)
            return nullptr;
        if (T* t = get_component<T>())
            return t;
        for (const auto& ch : children_) {
            if (T* t = ch->get_component_in_children<T>(include_inactive))
                return t;
        }
        return nullptr;
    }
    // This object's component of kind T, added when there is none.
    template <class T>
    T* get_or_add_component() {
        if (T* t = get_component<T>())
            return t;
        return add_component<T>();
    }
    Component* get_component(std::string_view type_name) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // --- layout rectangle
    RectTransform& rect() { return rect_; }
    const RectTransform& rect() const { return rect_; }

    // --- lifetime
    // Destroys this object and everything below it at the end of the current frame.
    void destroy();
    // Destroys this object and everything below it now: components are disabled, their
    // on_destroy runs once, references become null and the object leaves the tree.
    void destroy_immediate();
    // Marked for destruction at the end of the frame (or already destroyed).
    bool destroy_pending() const { return destroy_marked_; }

    // Keeps this root object (its root, when called on a child) across scene changes.
    void keep_across_scenes();
    bool kept_across_scenes() const;

    std::shared_ptr<const LifeToken> life_token() const { return token_; }
    Ref<SceneObject> ref() { return Ref<SceneObject>(this); }

    // --- state read by the renderer and hit testing (set by controls)
    // Children are clipped to this object's rectangle (a mask).
    bool clips_children() const { return clip_count_ > 0; }
    void add_clip() { ++clip_count_; }
    void remove_clip() { --clip_count_; }
    // Bumped whenever something drawn below this object may have changed: a component's
    // visual state, the active flags, the tree. Renderers cache against it.
    std::uint64_t visual_version() const { return visual_version_; }

    // --- change tracking (see docs/drawing.md)
    // Says that what this object draws changed, so the next frame is drawn: a control's look,
    // a skeleton's pose, a new video frame, a caret that blinked, new pixels in a texture it
    // shows. A frame in which nothing was marked is neither drawn nor presented. Changes of the
    // layout rectangle, the active flags, the components' enabled flags and the tree mark
    // themselves; anything else that changes what is drawn must call this (or
    // Component::mark_changed()). Which pixels changed is worked out by the renderer.
    void mark_changed();
    // The older name of mark_changed().
    void mark_visual_changed() { mark_changed(); }

private:
    friend class Scene;
    friend class RectTransform;
    friend class Component;

    explicit SceneObject(std::string name);
    void enter_scene(Scene* scene);
    void update_active_in_hierarchy(bool parent_active);
    void detach_from_parent(std::unique_ptr<SceneObject>& out);
    void notify_children_changed();
    void notify_rect_changed();
    void run_destroy_hooks();
    void clear_tokens();

    std::string name_;
    Scene* scene_ = nullptr;
    SceneObject* parent_ = nullptr;  // the scene's hidden world node for roots
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    RectTransform rect_{*this};
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    bool active_ = true;
    bool active_in_hierarchy_ = true;
    bool destroy_marked_ = false;
    bool destroyed_ = false;
    bool kept_ = false;
    int clip_count_ = 0;
    std::uint64_t visual_version_ = 1;
};

}  // namespace pelumo
