// SkeletonBoneFollower: keeps its object's placement on one bone of the skeleton above it, so
// controls (a title, a picture, a button) move with an animation. It copies the bone's local pose
// (position, rotation, scale) into its layout rectangle after the skeleton has animated, so a
// chain of followers below a SkeletonGraphic mirrors the bone hierarchy ("skroot/root/title":
// "root" follows bone "root", "title" bone "title"); objects in between that do not follow stay
// where the skeleton's origin is. Template property: "bone".
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {

class SkeletonGraphic;
class SkeletonData;

class SkeletonBoneFollower : public Component {
public:
    static constexpr std::string_view kTypeName = "SkeletonBoneFollower";
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kLateFrame; }

    const std::string& bone() const { return bone_; }
    void set_bone(std::string name);
    // Places the object on the bone now (also done after every frame's animation).
    void follow();

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void late_update() override { follow(); }

private:
    std::string bone_;
    Ref<SkeletonGraphic> skeleton_;
    const SkeletonData* data_ = nullptr;  // the data `index_` was found in
    int index_ = -1;
    bool warned_ = false;
};

}  // namespace pelumo
