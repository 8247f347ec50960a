/*
 * Holds the live pose of one skeleton over shared constant data. Bones and slots sit at the same
 * index as their data, so indices stored in the data address these vectors directly. After local
 * values change, update_world_transforms() has to run before world is read. Slots point at
 * attachments owned by the data's skins and keep the name beside the pointer, so a skin change can
 * resolve it again.
 */
#include "engine/skeleton/skeleton.h"

#include <algorithm>

#include "engine/core/log.h"

namespace pelumo {

void Bone::set_to_setup_pose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scale_x = data->scale_x;
    scale_y = data->scale_y;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    bones_.resize(data_->bones().size());
    for (std::size_t i = 0; i < bones_.size(); ++i) bones_[i].data = &data_->bones()[i];
    slots_.resize(data_->slots().size());
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].data = &data_->slots()[i];
    set_to_setup_pose();
    // Runs last because it composes the local values that the setup pose has just written.
    update_world_transforms();
}

Bone* Skeleton::find_bone(std::string_view name) {
    for (Bone& b : bones_)
        if (b.data->name == name)
            return &b;
    return nullptr;
}

Slot* Skeleton::find_slot(std::string_view name) {
    for (Slot& s : slots_)
        if (s.data->name == name)
            return &s;
    return nullptr;
}

void Skeleton::set_to_setup_pose() {
    set_bones_to_setup_pose();
    set_slots_to_setup_pose();
}

void Skeleton::set_bones_to_setup_pose() {
    for (Bone& b : bones_) b.set_to_setup_pose();
}

void Skeleton::set_slots_to_setup_pose() {
    for (Slot& s : slots_) {
        s.color = s.data->color;
        set_slot_attachment(s.data->index,
                            s.data->attachment.empty() ? nullptr : &s.data->attachment);
    }
}

void Skeleton::update_world_transforms() {
    // One forward pass is enough: the parser accepts only parents defined earlier, so the parent's
    // world is already current. With no rotation or scale, a root at x 10 and a child at x 5 put
    // the child at 15.
    for (Bone& b : bones_) {
        const Affine2D local = b.local();
        b.world = b.data->parent < 0 ? local : bones_[b.data->parent].world * local;
    }
}

const RegionAttachment* Skeleton::get_attachment(int slot, std::string_view name) const {
    if (skin_) {
        if (const RegionAttachment* a = skin_->find(slot, name))
            return a;
    }
    return data_->default_skin() ? data_->default_skin()->find(slot, name) : nullptr;
}

bool Skeleton::set_skin(const std::string& name) {
    const Skin* skin = name.empty() ? nullptr : data_->find_skin(name);
    // The empty name counts as found. An unknown name returns false but the switch below still
    // happens, with a null skin.
    const bool found = name.empty() || skin;
    if (!found)
        Log::warn("skeleton \"" + data_->name() + "\": no skin \"" + name +
                  "\"; only the default skin is shown");
    skin_ = skin;
    // A name that resolves nowhere leaves the slot null yet is kept, so a later skin can bring the
    // attachment back.
    for (Slot& s : slots_) {
        s.attachment =
            s.attachment_name.empty() ? nullptr : get_attachment(s.data->index, s.attachment_name);
    }
    return found;
}

void Skeleton::warn_missing(int slot, const std::string& name, const std::string& skin) {
    // The separators keep keys distinct: without them slot 1 with skin "2a" and slot 12 with skin
    // "a" would collide.
    std::string key = std::to_string(slot) + "\n" + skin + "\n" + name;
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end())
        return;
    warned_.push_back(std::move(key));
    Log::warn("skeleton \"" + data_->name() + "\": slot \"" + slots_[slot].data->name +
              "\" has no attachment \"" + name + "\"" +
              (skin.empty() ? "" : " in skin \"" + skin + "\"") + "; it draws nothing");
}

void Skeleton::set_slot_attachment(int slot, const std::string* name) {
    Slot& s = slots_[slot];
    if (!name || name->empty()) {
        s.attachment = nullptr;
        s.attachment_name.clear();
        return;
    }
    // Spares the lookup when a timeline sets the same name repeatedly. An unresolved name is tried
    // again on each call, and warn_missing() keeps the log to one line.
    if (s.attachment_name == *name && s.attachment)
        return;
    s.attachment_name = *name;
    s.attachment = get_attachment(slot, *name);
    if (!s.attachment)
        warn_missing(slot, *name, skin_ ? skin_->name() : std::string());
}

bool Skeleton::set_attachment(const std::string& slot, const std::string& attachment) {
    Slot* s = find_slot(slot);
    if (!s) {
        Log::warn("skeleton \"" + data_->name() + "\": no slot \"" + slot + "\"");
        return false;
    }
    set_slot_attachment(s->data->index, &attachment);
    // Emptying the slot counts as success.
    return attachment.empty() || s->attachment;
}

bool Skeleton::set_attachment_from_skin(const std::string& skin, const std::string& slot,
                                        const std::string& attachment) {
    Slot* s = find_slot(slot);
    if (!s) {
        Log::warn("skeleton \"" + data_->name() + "\": no slot \"" + slot + "\"");
        return false;
    }
    const Skin* from = data_->find_skin(skin);
    if (!from) {
        Log::warn("skeleton \"" + data_->name() + "\": no skin \"" + skin + "\"; slot \"" + slot +
                  "\" draws nothing");
        s->attachment = nullptr;
        // The name is kept although nothing is shown, so the next set_skin() can still resolve it.
        s->attachment_name = attachment;
        return false;
    }
    const RegionAttachment* a = from->find(s->data->index, attachment);
    if (!a && data_->default_skin())
        a = data_->default_skin()->find(s->data->index, attachment);
    s->attachment_name = attachment;
    s->attachment = a;
    if (!a) {
        warn_missing(s->data->index, attachment, skin);
        return false;
    }
    return true;
}

const Sprite* Skeleton::sprite_of(const RegionAttachment& attachment) const {
    // The vector is empty until resolve_sprites() runs, and a null entry means the resolver did
    // not know that sprite.
    if (!sprites_.empty() && sprites_[attachment.id])
        return sprites_[attachment.id].get();
    return attachment.sprite.get();
}

void Skeleton::resolve_sprites(const SkeletonSpriteResolver& sprites) {
    if (!sprites)
        return;
    // Ids run from 0 to attachment_count() - 1, so every attachment gets an entry. Results of an
    // earlier call are dropped.
    sprites_.assign(data_->attachment_count(), nullptr);
    for (const RegionAttachment* a : data_->attachments())
        sprites_[a->id] = sprites(a->sprite_name);
}

}  // namespace pelumo
