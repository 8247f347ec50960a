/*
 * Copies one bone's local pose into the object's rectangle whenever follow() runs. The skeleton is
 * found through the parent object and kept, as is the bone's index; renaming the bone drops only
 * the index, which the next follow() looks up again.
 */
#include "engine/skeleton/bone_follower.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_graphic.h"

namespace pelumo {

void SkeletonBoneFollower::set_bone(std::string name) {
    bone_ = std::move(name);
    // Live data never has a null address, so this forces a fresh lookup.
    data_ = nullptr;
    index_ = -1;
    warned_ = false;
}

void SkeletonBoneFollower::follow() {
    if (!skeleton_) {
        SceneObject* parent = object().parent();
        skeleton_ = make_ref(parent ? parent->get_component_in_parent<SkeletonGraphic>() : nullptr);
    }
    Skeleton* skeleton = skeleton_ ? skeleton_->skeleton() : nullptr;
    if (!skeleton)
        return;
    // An index fits only the data it was found in. An unknown bone stays at -1 without another
    // search until the data or the name changes.
    if (data_ != &skeleton->data()) {
        data_ = &skeleton->data();
        const BoneData* b = data_->find_bone(bone_);
        index_ = b ? b->index : -1;
        if (!b && !warned_) {
            warned_ = true;
            Log::warn("SkeletonBoneFollower on \"" + object().path() + "\": skeleton \"" +
                      data_->name() + "\" has no bone \"" + bone_ + "\"");
        }
    }
    if (index_ < 0)
        return;
    const Bone& b = skeleton->bones()[static_cast<std::size_t>(index_)];
    RectTransform& r = rect();
    // Each setter runs only on a difference, so a bone at rest causes no writes.
    if (r.local_position() != Vec2{b.x, b.y})
        r.set_local_position({b.x, b.y});
    if (r.rotation() != b.rotation)
        r.set_rotation(b.rotation);
    if (r.scale() != Vec2{b.scale_x, b.scale_y})
        r.set_scale({b.scale_x, b.scale_y});
}

void SkeletonBoneFollower::write(TemplateWriter& out) const {
    out.set("bone", bone_);
}

void SkeletonBoneFollower::read(TemplateReader& in) {
    std::string name = bone_;
    in.get("bone", name);
    set_bone(std::move(name));
}

}  // namespace pelumo
