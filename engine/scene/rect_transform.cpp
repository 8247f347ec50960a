/*
 * Turns anchors, pivot, offsets, rotation and scale into cached rectangles and matrices. Setters
 * store a value and mark the subtree dirty; readers go through ensure(), which brings the parent
 * up to date before deriving from it. The cache relies on one rule: below a dirty rectangle
 * everything is dirty too, so marking can stop early.
 */
#include "engine/scene/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace pelumo {

namespace {
constexpr Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
}  // namespace

// For changes that can alter the size or the local edges, which the owner must be told about.
// Setters that only move, turn or scale the rectangle call mark_dirty() alone.
void RectTransform::changed() {
    mark_dirty();
    owner_->notify_rect_changed();
}

void RectTransform::mark_dirty() {
    // Reported before the early return, so a change to an already dirty rectangle still reaches
    // the scene.
    if (Scene* scene = owner_->scene())
        scene->note_change();
    if (dirty_)
        return;  // everything below a dirty rectangle is dirty already
    dirty_ = true;
    for (const auto& child : owner_->children_) child->rect_.mark_dirty();
}

void RectTransform::set_anchor_min(Vec2 v) {
    if (anchor_min_ == v)
        return;
    anchor_min_ = v;
    changed();
}
void RectTransform::set_anchor_max(Vec2 v) {
    if (anchor_max_ == v)
        return;
    anchor_max_ = v;
    changed();
}
void RectTransform::set_anchors(Vec2 min, Vec2 max) {
    if (anchor_min_ == min && anchor_max_ == max)
        return;
    anchor_min_ = min;
    anchor_max_ = max;
    changed();
}
void RectTransform::set_pivot(Vec2 v) {
    if (pivot_ == v)
        return;
    pivot_ = v;
    changed();
}
void RectTransform::set_anchored_position(Vec2 v) {
    if (anchored_position_ == v)
        return;
    anchored_position_ = v;
    mark_dirty();
}
void RectTransform::set_size_delta(Vec2 v) {
    if (size_delta_ == v)
        return;
    size_delta_ = v;
    changed();
}
void RectTransform::set_rotation(float degrees) {
    if (rotation_ == degrees)
        return;
    rotation_ = degrees;
    mark_dirty();
}
void RectTransform::set_scale(Vec2 v) {
    if (scale_ == v)
        return;
    scale_ = v;
    mark_dirty();
}

Vec2 RectTransform::offset_min() const {
    // The pivot splits the size delta between the two edges: position 0, delta 100 and pivot 0.5
    // give offsets -50 and 50.
    return anchored_position_ - size_delta_.scaled(pivot_);
}
Vec2 RectTransform::offset_max() const {
    return anchored_position_ + size_delta_.scaled(Vec2{1, 1} - pivot_);
}
void RectTransform::set_offset_min(Vec2 v) {
    // Read before anything is written, since it depends on both fields changed below. With offsets
    // -50 and 50 and pivot 0.5, setting the lower one to -30 gives delta 80 and position -30 + 40
    // = 10, and the upper edge stays at 10 + 40 = 50.
    const Vec2 keep = offset_max();
    const Vec2 delta = keep - v;
    anchored_position_ = v + delta.scaled(pivot_);
    if (size_delta_ != delta) {
        size_delta_ = delta;
        changed();
    } else {
        mark_dirty();
    }
}
void RectTransform::set_offset_max(Vec2 v) {
    const Vec2 keep = offset_min();
    const Vec2 delta = v - keep;
    anchored_position_ = keep + delta.scaled(pivot_);
    if (size_delta_ != delta) {
        size_delta_ = delta;
        changed();
    } else {
        mark_dirty();
    }
}

Rect RectTransform::parent_rect() const {
    if (SceneObject* p = owner_->parent_) {
        p->rect_.ensure();
        return p->rect_.rect_;
    }
    return {};
}

Vec2 RectTransform::size() const {
    ensure();
    return rect_.size();
}
void RectTransform::set_size(Vec2 size) {
    const Rect pr = parent_rect();
    // The anchors already supply this part of the size, so only the rest is stored. Under a parent
    // 400 wide with anchors 0 and 1, a width of 300 becomes a delta of -100.
    const Vec2 anchored_span = pr.size().scaled(anchor_max_ - anchor_min_);
    set_size_delta(size - anchored_span);
}
void RectTransform::set_width(float w) {
    set_size({w, size().y});
}
void RectTransform::set_height(float h) {
    set_size({size().x, h});
}

Vec2 RectTransform::local_position() const {
    ensure();
    return {local_.tx, local_.ty};
}
void RectTransform::set_local_position(Vec2 p) {
    const Vec2 current = local_position();
    // The anchored position adds directly to the anchor point, so shifting it by the difference
    // works without knowing the anchors.
    set_anchored_position(anchored_position_ + (p - current));
}

void RectTransform::reset_placement() {
    set_local_position({0, 0});
    set_rotation(0.0f);
    set_scale({1, 1});
}

void RectTransform::reset_fill() {
    reset_placement();
    // With both offsets at zero, the size delta and anchored position end at zero too, so of the
    // reset above only rotation and scale remain in effect.
    set_offset_min({0, 0});
    set_offset_max({0, 0});
}

void RectTransform::ensure() const {
    if (!dirty_)
        return;
    Affine2D parent_world;
    Vec2 size;
    Vec2 position;
    Scene* scene = owner_->scene_;
    // The parent is brought up to date first even when unused, so that a clean rectangle
    // always has a clean parent (mark_dirty relies on it).
    if (SceneObject* p = owner_->parent_)
        p->rect_.ensure();
    if (screen_root_ && scene) {
        const Screen& screen = scene->screen();
        size = screen.canvas_size();
        rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
        // Cancels the pivot, so the canvas stays centred on the origin: at 1920 x 1080 with pivot
        // 0 the shift is (-960, -540) and x runs from -960 to 960.
        local_ = Affine2D::translation((pivot_ - Vec2{0.5f, 0.5f}).scaled(size));
        world_ = screen.canvas_to_window() * local_;
        dirty_ = false;
        ++version_;
        return;
    }
    Rect pr;
    if (SceneObject* p = owner_->parent_) {
        p->rect_.ensure();
        pr = p->rect_.rect_;
        parent_world = p->rect_.world_;
    }
    // The anchors become points in the parent's local space. A parent 400 wide with a centred
    // pivot spans -200 to 200, so anchors 0.25 and 0.75 land on -100 and 100; a size delta of 20
    // then makes the width 220.
    const Vec2 amin = pr.min() + pr.size().scaled(anchor_min_);
    const Vec2 amax = pr.min() + pr.size().scaled(anchor_max_);
    size = (amax - amin) + size_delta_;
    // The pivot also picks the reference point between the anchors: -100 and 100 with pivot 0.5
    // give 0, and an anchored position of 10 puts the pivot at 10.
    position = lerp(amin, amax, pivot_) + anchored_position_;
    rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    local_ = Affine2D::trs(position, rotation_, scale_);
    world_ = parent_world * local_;
    dirty_ = false;
    ++version_;
}

Rect RectTransform::rect() const {
    ensure();
    return rect_;
}
const Affine2D& RectTransform::local_matrix() const {
    ensure();
    return local_;
}
const Affine2D& RectTransform::world_matrix() const {
    ensure();
    return world_;
}
std::uint64_t RectTransform::version() const {
    // The counter moves only when ensure() recomputes, so without this call a dirty rectangle
    // would report its old number. Several changes between two reads count as one.
    ensure();
    return version_;
}

std::array<Vec2, 4> RectTransform::world_corners() const {
    ensure();
    const Rect r = rect_;
    return {world_.apply({r.x, r.y}), world_.apply({r.x, r.y + r.height}),
            world_.apply({r.x + r.width, r.y + r.height}), world_.apply({r.x + r.width, r.y})};
}

Rect RectTransform::world_bounds() const {
    const auto c = world_corners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // Every corner is checked because rotation, or the flip to y down, can make a different one
    // the extreme.
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::world_center() const {
    ensure();
    return world_.apply(rect_.center());
}

Vec2 RectTransform::world_position() const {
    ensure();
    return {world_.tx, world_.ty};
}

void RectTransform::set_world_position(Vec2 p) {
    Affine2D parent_world;
    if (SceneObject* parent = owner_->parent_)
        parent_world = parent->rect_.world_matrix();
    if (screen_root_)
        return;  // a canvas covers the window; it cannot be moved
    const auto inv = parent_world.inverse();
    // A parent whose matrix cannot be inverted, such as one with zero scale, leaves the object
    // where it is.
    if (!inv)
        return;
    set_local_position(inv->apply(p));
}

std::optional<Vec2> RectTransform::world_to_local(Vec2 world) const {
    const auto inv = world_matrix().inverse();
    if (!inv)
        return std::nullopt;
    return inv->apply(world);
}

bool RectTransform::contains_world_point(Vec2 world) const {
    const auto local = world_to_local(world);
    // Testing in local space keeps the rectangle axis-aligned, however it is rotated on screen.
    return local && rect().contains(*local);
}

void RectTransform::set_screen_root(bool on) {
    if (screen_root_ == on)
        return;
    screen_root_ = on;
    // The size now comes from a different source, the canvas or the anchors, so the owner is
    // notified as well.
    changed();
}

}  // namespace pelumo
