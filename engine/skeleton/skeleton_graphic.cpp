/*
 * Plays a skeleton's animations and turns the resulting pose into textured quads. Most entry
 * points go through ensure(), which finds the shared data and builds the skeleton and its
 * animation state on first need; reset() throws that pair away, so the next ensure() rebuilds it
 * from the stored names and settings. An update advances the state, applies it to the skeleton and
 * then recomputes world transforms, and draw_mesh only reads that pose.
 */
#include "engine/skeleton/skeleton_graphic.h"

#include "engine/skeleton/bone_follower.h"

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"
#include "engine/skeleton/skeleton_library.h"

namespace pelumo {

SkeletonGraphic::SkeletonGraphic() {
    set_raycast_enabled(false);
}

// Keeps data_, so a rebuild needs no new lookup. Raw pointers obtained from skeleton() or state()
// must not be used after this unless something else owns the objects. Clearing the flag lets a new
// name warn again.
void SkeletonGraphic::reset() {
    skeleton_.reset();
    state_.reset();
    warned_missing_ = false;
}

void SkeletonGraphic::set_skeleton_name(std::string name) {
    skeleton_name_ = std::move(name);
    // ensure() searches the library only while data_ is null, so the old data has to go first.
    data_.reset();
    reset();
    ensure();
}

void SkeletonGraphic::set_skeleton_data(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    skeleton_name_ = data_ ? data_->name() : std::string();
    // The library holds this weakly, which lets a component that was read with only the name find
    // the same data.
    SkeletonLibrary::global().remember(data_);
    reset();
    ensure();
}

void SkeletonGraphic::set_sprite_resolver(SkeletonSpriteResolver sprites) {
    // Stored as well as applied, because ensure() must apply it again to each skeleton it builds
    // later.
    sprites_ = std::move(sprites);
    if (skeleton_) {
        skeleton_->resolve_sprites(sprites_);
        changed();
    }
}

// Takes effect when ensure() next builds a state; tracks that are already running are left alone.
void SkeletonGraphic::set_starting_animation(std::string name, bool loop) {
    animation_ = std::move(name);
    loop_ = loop;
}

bool SkeletonGraphic::ensure() {
    if (skeleton_)
        return true;
    if (!data_)
        data_ = SkeletonLibrary::global().find(skeleton_name_);
    if (!data_) {
        // update() retries every frame while the data is missing, so the flag limits this to one
        // warning per reset. An empty name means nothing was asked for and stays silent.
        if (!warned_missing_ && !skeleton_name_.empty()) {
            warned_missing_ = true;
            Log::warn("SkeletonGraphic" +
                      (attached() ? " on \"" + object().path() + "\"" : std::string()) +
                      ": no skeleton data \"" + skeleton_name_ + "\"; nothing is drawn");
        }
        return false;
    }
    skeleton_ = std::make_shared<Skeleton>(data_);
    if (sprites_)
        skeleton_->resolve_sprites(sprites_);
    state_ = std::make_shared<AnimationState>(data_);
    // The state may outlive this component for the rest of an update; relay only while alive.
    const auto token = life_token();
    // The relays are connected before the starting animation is set below, so a notice raised by
    // that call already reaches this component's listeners.
    state_->on_start.add_listener([this, token](const TrackEntry& e) {
        if (token->alive)
            on_start.invoke(e);
    });
    state_->on_complete.add_listener([this, token](const TrackEntry& e) {
        if (token->alive)
            on_complete.invoke(e);
    });
    state_->on_end.add_listener([this, token](const TrackEntry& e) {
        if (token->alive)
            on_end.invoke(e);
    });
    state_->on_event.add_listener([this, token](const TrackEntry& e, const EventKey& k) {
        if (token->alive)
            on_event.invoke(e, k);
    });
    // The stored skin and animation go in before refresh_pose(), so the first drawn pose already
    // shows both.
    if (!skin_.empty())
        skeleton_->set_skin(skin_);
    if (!animation_.empty())
        state_->set_animation(0, animation_, loop_);
    refresh_pose();
    return true;
}

void SkeletonGraphic::refresh_pose() {
    if (!skeleton_)
        return;
    // World transforms are derived from the pose that apply() writes, so they must be recomputed
    // after it.
    state_->apply(*skeleton_);
    skeleton_->update_world_transforms();
    changed();
}

std::shared_ptr<TrackEntry> SkeletonGraphic::set_animation(int track, const std::string& name,
                                                           bool loop) {
    if (!ensure())
        return nullptr;
    // If ensure() has just built the state, the starting animation is already on track 0, and a
    // request for track 0 is made on top of it.
    auto entry = state_->set_animation(track, name, loop);
    refresh_pose();
    return entry;
}

std::shared_ptr<TrackEntry> SkeletonGraphic::add_animation(int track, const std::string& name,
                                                           bool loop, float delay) {
    if (!ensure())
        return nullptr;
    auto entry = state_->add_animation(track, name, loop, delay);
    refresh_pose();
    return entry;
}

void SkeletonGraphic::clear_tracks() {
    if (ensure())
        state_->clear_tracks();
}

bool SkeletonGraphic::set_skin(const std::string& name) {
    // Stored before ensure(), so the choice survives missing data and is applied once a skeleton
    // can be built.
    skin_ = name;
    if (!ensure())
        return false;
    const bool ok = skeleton_->set_skin(name);
    changed();
    return ok;
}

bool SkeletonGraphic::set_attachment(const std::string& slot, const std::string& attachment) {
    if (!ensure())
        return false;
    // Changes only the live skeleton. Unlike the skin, the choice is not stored, so a reset loses
    // it.
    const bool ok = skeleton_->set_attachment(slot, attachment);
    changed();
    return ok;
}

bool SkeletonGraphic::set_attachment_from_skin(const std::string& skin, const std::string& slot,
                                               const std::string& attachment) {
    if (!ensure())
        return false;
    const bool ok = skeleton_->set_attachment_from_skin(skin, slot, attachment);
    changed();
    return ok;
}

void SkeletonGraphic::awake() {
    ensure();
}

void SkeletonGraphic::update() {
    if (!ensure())
        return;
    // Listeners may replace or drop this component's skeleton while the state delivers notices.
    const auto state = state_;
    const auto skeleton = skeleton_;
    // With nothing playing the pose stays as it was last computed, and no change is reported.
    if (!state->playing())
        return;
    state->update(Time::delta() * time_scale_);
    state->apply(*skeleton);
    skeleton->update_world_transforms();
    if (life_token()->alive)
        changed();
}

void SkeletonGraphic::draw_mesh(MeshSink& sink) const {
    if (!skeleton_)
        return;
    const Color tint = color();
    if (tint.a <= 0)
        return;
    vertices_.clear();
    indices_.clear();
    // Consecutive slots that share a texture go out as one batch. Slot order is draw order and is
    // never rearranged, so textures A, A, B, A give three batches.
    const Texture* batch_texture = nullptr;
    auto flush = [&] {
        if (!indices_.empty())
            sink.add_triangles(batch_texture, vertices_, indices_);
        vertices_.clear();
        indices_.clear();
    };
    for (const Slot& slot : skeleton_->slots()) {
        const RegionAttachment* a = slot.attachment;
        if (!a)
            continue;
        const Sprite* sprite = skeleton_->sprite_of(*a);
        if (!sprite || !sprite->texture)
            continue;
        const Color c = tint * slot.color * a->color;
        if (c.a <= 0)
            continue;
        // An explicit attachment size wins over the sprite's own; a zero side would give a quad
        // without area.
        const Vec2 size = a->size ? *a->size : sprite->size();
        if (size.x == 0 || size.y == 0)
            continue;
        const Texture* texture = sprite->texture.get();
        if (texture != batch_texture) {
            flush();
            batch_texture = texture;
        }
        // Corners go through the attachment's offset first and then the bone's world transform, so
        // the picture follows its bone.
        const Affine2D m = skeleton_->bones()[slot.data->bone].world *
                           Affine2D::trs({a->x, a->y}, a->rotation, {a->scale_x, a->scale_y});
        const float hw = size.x * 0.5f, hh = size.y * 0.5f;
        const float tw = static_cast<float>(texture->width());
        const float th = static_cast<float>(texture->height());
        // Pixel rectangle to texture fractions: x 64 and width 32 in a 256 pixel wide texture give
        // u0 = 0.25 and u1 = 0.375.
        const float u0 = sprite->rect.x / tw, u1 = (sprite->rect.x + sprite->rect.width) / tw;
        const float v0 = sprite->rect.y / th, v1 = (sprite->rect.y + sprite->rect.height) / th;
        // Indices count from the start of the current batch, since flush() empties the vertices.
        // The second quad of a batch has base 4 and gets 4, 5, 6, 4, 6, 7.
        const int base = static_cast<int>(vertices_.size());
        // Positions run y up while v grows down the sprite's rectangle, so the bottom corners take
        // v1 and the top ones v0.
        vertices_.push_back({m.apply({-hw, -hh}), {u0, v1}, c});
        vertices_.push_back({m.apply({-hw, hh}), {u0, v0}, c});
        vertices_.push_back({m.apply({hw, hh}), {u1, v0}, c});
        vertices_.push_back({m.apply({hw, -hh}), {u1, v1}, c});
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    }
    flush();
}

// Only names and settings are written; the data itself and the sprite resolver are not.
void SkeletonGraphic::write(TemplateWriter& out) const {
    Graphic::write(out);
    out.set("skeleton", skeleton_name_);
    out.set("skin", skin_);
    out.set("animation", animation_);
    out.set("loop", loop_);
    out.set("timeScale", time_scale_);
}

void SkeletonGraphic::read(TemplateReader& in) {
    Graphic::read(in);
    std::string name = skeleton_name_;
    in.get("skeleton", name);
    in.get("skin", skin_);
    in.get("animation", animation_);
    in.get("loop", loop_);
    in.get("timeScale", time_scale_);
    // Data is dropped only when the name differs, so data that was set directly survives reading
    // the same name again.
    if (name != skeleton_name_) {
        skeleton_name_ = std::move(name);
        data_.reset();
    }
    // The rebuild is left to the next ensure(), which then uses the skin, animation and loop
    // values just read.
    reset();
}

void register_skeleton_components(ComponentRegistry& registry) {
    registry.add<SkeletonGraphic>(std::string(SkeletonGraphic::kTypeName));
    registry.add<SkeletonBoneFollower>(std::string(SkeletonBoneFollower::kTypeName));
}

namespace {
// In the shared engine library every module's objects are linked whole, so this runs when the
// library loads, before any template is read.
const bool registered = [] {
    register_skeleton_components();
    return true;
}();
}  // namespace

}  // namespace pelumo
