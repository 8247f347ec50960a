// One skeleton being shown: the current pose of every bone (local values and world transforms),
// every slot's colour and attachment, and the skin in use. Many skeletons share one
// SkeletonData. The world space of a skeleton is the space it is drawn in (y up); the root
// bone's parent is the identity.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/skeleton/skeleton_data.h"

namespace pelumo {

struct Bone {
    const BoneData* data = nullptr;
    float x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1;
    Affine2D world;  // bone space to skeleton space, valid after update_world_transforms()
    void set_to_setup_pose();
    Affine2D local() const { return Affine2D::trs({x, y}, rotation, {scale_x, scale_y}); }
};

struct Slot {
    const SlotData* data = nullptr;
    Color color = Color::white();
    // What the slot shows: null when empty, or when the name it was given has no attachment.
    const RegionAttachment* attachment = nullptr;
    std::string attachment_name;  // the name it was given ("" for none)
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& data_ptr() const { return data_; }

    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    Bone* find_bone(std::string_view name);
    Slot* find_slot(std::string_view name);

    void set_to_setup_pose();
    void set_bones_to_setup_pose();
    void set_slots_to_setup_pose();
    // World transforms from the local values, parents first.
    void update_world_transforms();

    // --- skins and attachments
    // Switches to the skin of that name ("" for the default skin alone). Slots keep the names of
    // their attachments and look them up again in the new skin. An unknown skin logs a warning
    // and leaves only the default skin, so what that skin alone would show draws nothing.
    bool set_skin(const std::string& name);
    // The skin chosen (null: the default skin alone).
    const Skin* skin() const { return skin_; }
    // The attachment `name` of slot `slot` in the current skin, else in the default skin.
    const RegionAttachment* get_attachment(int slot, std::string_view name) const;
    // Shows attachment `attachment` (looked up as get_attachment does) in slot `slot`; "" empties
    // the slot. A missing slot or attachment logs a warning and the slot then shows nothing.
    bool set_attachment(const std::string& slot, const std::string& attachment);
    // Shows the attachment `attachment` of skin `skin` (falling back to the default skin) in
    // slot `slot`; a missing skin, slot or attachment logs a warning and the slot shows nothing.
    bool set_attachment_from_skin(const std::string& skin, const std::string& slot,
                                  const std::string& attachment);
    // Used by timelines: gives slot `slot` the attachment named `name` (nullopt empties it). A
    // missing attachment is logged once per slot and name.
    void set_slot_attachment(int slot, const std::string* name);

    // --- sprites
    // The sprite a region attachment draws with: the one this skeleton resolved for it, else the
    // data's.
    const Sprite* sprite_of(const RegionAttachment& attachment) const;
    // Resolves every region's sprite again through `sprites` for this skeleton alone; regions it
    // does not know keep the data's sprite.
    void resolve_sprites(const SkeletonSpriteResolver& sprites);

private:
    void warn_missing(int slot, const std::string& name, const std::string& skin);

    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    const Skin* skin_ = nullptr;
    std::vector<std::shared_ptr<Sprite>> sprites_;  // per attachment id; empty: the data's
    std::vector<std::string> warned_;
};

}  // namespace pelumo
