// SkeletonGraphic: a skeleton animated every frame and drawn among the controls, in the local
// space of its object's rectangle (skeleton origin at the rectangle's pivot, y up). Template
// properties: "skeleton" (asset name of the skeleton data, found through SkeletonLibrary),
// "skin", "animation" and "loop" (played on track 0 from the start), "timeScale", and the
// graphic's "color" and "raycastTarget" (off unless set: most skeletons are decoration). A
// disabled component neither animates nor draws.
#pragma once

#include <memory>
#include <string>

#include "engine/render/mesh_drawer.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/event.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/ui/graphic.h"

namespace pelumo {

class SkeletonGraphic : public Graphic, public MeshDrawer {
public:
    static constexpr std::string_view kTypeName = "SkeletonGraphic";
    SkeletonGraphic();
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kPerFrame; }

    // --- what it shows
    const std::string& skeleton_name() const { return skeleton_name_; }
    // Looks the data up by name in SkeletonLibrary::global() (a warning when it is not there).
    void set_skeleton_name(std::string name);
    void set_skeleton_data(std::shared_ptr<const SkeletonData> data);
    // Resolves this component's region sprites through `sprites` (instead of the data's).
    void set_sprite_resolver(SkeletonSpriteResolver sprites);
    const std::string& starting_animation() const { return animation_; }
    void set_starting_animation(std::string name, bool loop);
    bool starting_loop() const { return loop_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float scale) { time_scale_ = scale; }

    // Null until the data is found.
    Skeleton* skeleton() { return ensure() ? skeleton_.get() : nullptr; }
    AnimationState* state() { return ensure() ? state_.get() : nullptr; }

    // --- playing (each logs a warning and does nothing without data)
    std::shared_ptr<TrackEntry> set_animation(int track, const std::string& name, bool loop);
    std::shared_ptr<TrackEntry> add_animation(int track, const std::string& name, bool loop,
                                              float delay = 0);
    // Empties every track at once; the skeleton keeps its pose.
    void clear_tracks();
    bool set_skin(const std::string& name);
    const std::string& skin_name() const { return skin_; }
    bool set_attachment(const std::string& slot, const std::string& attachment);
    bool set_attachment_from_skin(const std::string& skin, const std::string& slot,
                                  const std::string& attachment);

    // Notices of the animation state, relayed.
    Event<const TrackEntry&> on_start;
    Event<const TrackEntry&> on_complete;
    Event<const TrackEntry&> on_end;
    Event<const TrackEntry&, const EventKey&> on_event;

    void draw_mesh(MeshSink& sink) const override;

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void awake() override;
    void update() override;

private:
    bool ensure();
    void reset();
    // Poses the skeleton for the tracks' current times at once (so a change shows this frame).
    void refresh_pose();

    std::string skeleton_name_;
    std::string skin_;
    std::string animation_;
    bool loop_ = true;
    float time_scale_ = 1.0f;
    std::shared_ptr<const SkeletonData> data_;
    SkeletonSpriteResolver sprites_;
    std::shared_ptr<Skeleton> skeleton_;
    std::shared_ptr<AnimationState> state_;
    bool warned_missing_ = false;
    mutable std::vector<MeshVertex> vertices_;
    mutable std::vector<int> indices_;
};

// Registers SkeletonGraphic and SkeletonBoneFollower with the component registry. The engine
// library does it when it loads; tests that link the module directly call it themselves.
void register_skeleton_components(ComponentRegistry& registry = ComponentRegistry::global());

}  // namespace pelumo
