// The scene: the roots of the scene tree, global path lookup ("UI/DefaultCanvas"), objects kept
// across scene changes, the window the canvases cover, and the per-frame driving of components
// (flat lists of components with per-frame work, so a frame never walks the tree). A scene hooks
// itself into the frame loop: Fixed, Update (start, then per-frame calls), LateUpdate, and
// EndOfFrame (deferred destruction, then pending layout rebuilds).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/geometry.h"
#include "engine/scene/scene_load_operation.h"
#include "engine/scene/scene_object.h"

namespace pelumo {

class Template;

// The window and the design space of the canvases.
struct Screen {
    static constexpr Vec2 kDesignResolution{1920.0f, 1080.0f};
    int width = 1920;  // window size in pixels
    int height = 1080;
    // Design units to pixels: the whole design rectangle fits the window (the canvas grows in
    // the other direction).
    float scale() const;
    // A canvas's size in design units.
    Vec2 canvas_size() const;
    // Design space (origin at the centre, y up) to window pixels (origin top-left, y down).
    Affine2D canvas_to_window() const;
};

class Scene {
public:
    // Hooks into `loop` when one is given (FrameLoop::current() by default).
    explicit Scene(FrameLoop* loop = FrameLoop::current());
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The most recently created scene that still exists, or null.
    static Scene* current();

    // --- roots
    SceneObject* create_object(std::string name, SceneObject* parent = nullptr);
    // Adds a detached object (and its subtree) under `parent` (null: as a root); components
    // awake, then those active in the hierarchy are enabled. Returns the object.
    SceneObject* add(std::unique_ptr<SceneObject> object, SceneObject* parent = nullptr);
    std::vector<SceneObject*> roots() const;
    std::size_t root_count() const;
    // A global path from the roots: the first segment names a root ("UI/DefaultCanvas/").
    SceneObject* find(std::string_view path) const;
    // Every root, then deep search by name.
    SceneObject* deep_find(std::string_view name) const;

    // --- scene changes
    // Destroys every root not kept across scene changes (now), then adds a copy of the scene
    // template: the children of the template's root object become roots of the scene (the root
    // itself only names the scene). Returns the roots added (empty when it does not build).
    std::vector<SceneObject*> load(const Template& scene_template);
    void destroy_unkept_roots();
    // A scene change in the background (scene_load_operation.h): whoever fetches the template
    // feeds the operation; the scene activates it at the start of an update once its template
    // has arrived and activation is allowed; several ready in one update activate in the order they
    // were begun.
    std::shared_ptr<SceneLoadOperation> begin_load(std::string scene_name);
    std::size_t pending_load_count() const { return pending_loads_.size(); }

    // --- window
    const Screen& screen() const { return screen_; }
    void set_screen_size(int width, int height);

    // --- frame (the hooks call these; tests may call them directly)
    void fixed_update();
    void update();
    void late_update();
    // Deferred destruction, then layout rebuilds that were asked for.
    void end_of_frame();
    // Runs the pending layout rebuilds of layout pieces (vertical layout, size fitting) now.
    void rebuild_layouts();
    // A layout piece asks to be rebuilt at the end of the frame (or at rebuild_layouts()).
    void request_layout(Component* layout_piece);

    // --- drawing order
    // The top-level canvases (objects with a canvas not below another canvas) sorted by sort
    // order, ties in tree order.
    std::vector<SceneObject*> canvases() const;
    // Every object active in the hierarchy in draw order: canvas order, then depth first in
    // sibling order within each canvas. `visit` returns false to skip an object's subtree.
    void visit_draw_order(const std::function<bool(SceneObject&)>& visit) const;

    // One line per object below `below` (every root when null): full path, "+" when active in
    // the hierarchy or "-" when not, then its components' type names, separated by spaces.
    std::string dump(const SceneObject* below = nullptr) const;

    // Counts for checks and benchmarks.
    std::size_t per_frame_count() const;
    std::uint64_t structure_version() const { return structure_version_; }

    // --- change tracking
    // Bumped by every change that may alter what is drawn (SceneObject::mark_changed(), the
    // layout rectangles, active flags, the tree, canvases, the window size). A display that sees
    // the same value as at its last drawn frame draws nothing.
    std::uint64_t change_serial() const { return change_serial_; }
    void note_change() { ++change_serial_; }

    // --- used by SceneObject, Component and canvases
    void register_canvas(SceneObject* object, int sort_order);
    void unregister_canvas(SceneObject* object);
    void component_enabled(Component& c);
    void component_disabled(Component& c);
    void schedule_destroy(SceneObject& object);
    void schedule_destroy(Component& component);
    // Keeps a destroyed object's memory until the current phase has finished with it.
    void bury(std::unique_ptr<SceneObject> object);
    void bury(std::unique_ptr<Component> component);
    void structure_changed() {
        ++structure_version_;
        ++change_serial_;
    }
    SceneObject& world() { return *world_; }

private:
    struct FlatList {
        std::vector<Component*> items;
        bool has_holes = false;
        int iterating = 0;
        void add(Component* c, std::int32_t& slot);
        void remove(std::int32_t& slot);
        void compact(std::int32_t Component::*slot);
    };
    void run_list(FlatList& list, std::int32_t Component::*slot, void (Component::*call)());
    void run_starts();
    void free_buried();
    void activate_pending_loads();
    // Replaces the scene by the roots of `tree`; false when the template did not build.
    bool load_tree(std::unique_ptr<SceneObject> tree, const std::string& name,
                   std::vector<SceneObject*>& added);

    FrameLoop* loop_ = nullptr;
    std::vector<FrameLoop::HookId> hooks_;
    std::unique_ptr<SceneObject> world_;
    Screen screen_;
    FlatList update_list_;
    FlatList late_list_;
    FlatList fixed_list_;
    std::vector<Ref<Component>> start_queue_;
    std::vector<Ref<SceneObject>> destroy_queue_;
    std::vector<Ref<Component>> component_destroy_queue_;
    std::vector<Ref<Component>> layout_queue_;
    struct CanvasEntry {
        SceneObject* object;
        int sort_order;
    };
    std::vector<CanvasEntry> canvases_;
    std::vector<std::shared_ptr<SceneLoadOperation>> pending_loads_;
    std::vector<std::unique_ptr<SceneObject>> buried_objects_;
    std::vector<std::unique_ptr<Component>> buried_components_;
    std::uint64_t structure_version_ = 1;
    std::uint64_t change_serial_ = 1;
};

}  // namespace pelumo
