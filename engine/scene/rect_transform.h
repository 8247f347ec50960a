// The layout rectangle every scene object has: anchors (normalised to the parent's rectangle),
// pivot, anchored position, size delta, the two edge offsets, rotation about the axis facing the
// viewer and scale. From these it derives the local rectangle, the local matrix and the world
// matrix. Changes mark the rectangle and everything below it dirty; derived values are
// recomputed lazily, only where something changed, when they are read.
//
// Spaces: the local space of a rectangle is y up with the pivot at the origin. World space is
// the window in pixels, origin at the top-left corner, y down (the space SDL reports pointers in
// and the renderer draws in); a canvas maps its 1920 x 1080 design space onto it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/geometry.h"

namespace pelumo {

class SceneObject;

class RectTransform {
public:
    explicit RectTransform(SceneObject& owner) : owner_(&owner) {}
    RectTransform(const RectTransform&) = delete;
    RectTransform& operator=(const RectTransform&) = delete;

    SceneObject& object() const { return *owner_; }

    // --- stored values
    Vec2 anchor_min() const { return anchor_min_; }
    Vec2 anchor_max() const { return anchor_max_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchored_position() const { return anchored_position_; }
    Vec2 size_delta() const { return size_delta_; }
    float rotation() const { return rotation_; }  // degrees, counter-clockwise as seen
    Vec2 scale() const { return scale_; }

    void set_anchor_min(Vec2 v);
    void set_anchor_max(Vec2 v);
    void set_anchors(Vec2 min, Vec2 max);
    void set_pivot(Vec2 v);
    void set_anchored_position(Vec2 v);
    void set_size_delta(Vec2 v);
    void set_rotation(float degrees);
    void set_scale(Vec2 v);

    // The lower-left and upper-right edge offsets from the anchors (derived from anchored
    // position, size delta and pivot; setting one keeps the other edge in place).
    Vec2 offset_min() const;
    Vec2 offset_max() const;
    void set_offset_min(Vec2 v);
    void set_offset_max(Vec2 v);

    // Size of the rectangle; setting it changes the size delta under the current anchors.
    Vec2 size() const;
    void set_size(Vec2 size);
    void set_width(float w);
    void set_height(float h);

    // The pivot's place in the parent's local space.
    Vec2 local_position() const;
    void set_local_position(Vec2 p);

    // Local position zero, no rotation, scale one.
    void reset_placement();
    // reset_placement, then both edge offsets zero, so the rectangle fills its anchors.
    void reset_fill();

    // --- derived values (recomputed lazily)
    // The rectangle in its own local space: x, y = -pivot * size.
    Rect rect() const;
    const Affine2D& local_matrix() const;
    // Local space to world (window pixels, y down).
    const Affine2D& world_matrix() const;
    // Corners in world space: lower-left, upper-left, upper-right, lower-right (of the local
    // rectangle; on screen the order reads bottom-left, top-left, top-right, bottom-right).
    std::array<Vec2, 4> world_corners() const;
    // The axis-aligned bounding box of the corners in world space.
    Rect world_bounds() const;
    Vec2 world_center() const;
    // The pivot in world space.
    Vec2 world_position() const;
    // Moves the object so its pivot lands on `p` (world space).
    void set_world_position(Vec2 p);

    // A world point mapped into local space (nullopt when the matrix is singular: zero scale).
    std::optional<Vec2> world_to_local(Vec2 world) const;
    Vec2 local_to_world(Vec2 local) const { return world_matrix().apply(local); }
    // True when the world point lies inside the (possibly rotated) rectangle.
    bool contains_world_point(Vec2 world) const;

    // Bumped whenever a derived value of this rectangle changed (renderers compare it).
    std::uint64_t version() const;
    bool dirty() const { return dirty_; }

    // Set by a top-level canvas: the rectangle then ignores its parent and covers the window,
    // sized in design units (see Scene::screen()).
    void set_screen_root(bool on);
    bool screen_root() const { return screen_root_; }

    // Marks this rectangle and every rectangle below it dirty (done by every setter; also used
    // when the window size or the tree changed).
    void mark_dirty();

private:
    friend class SceneObject;
    void changed();
    void ensure() const;
    Rect parent_rect() const;

    SceneObject* owner_;
    Vec2 anchor_min_{0.5f, 0.5f};
    Vec2 anchor_max_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchored_position_{0.0f, 0.0f};
    Vec2 size_delta_{100.0f, 100.0f};
    float rotation_ = 0.0f;
    Vec2 scale_{1.0f, 1.0f};
    bool screen_root_ = false;

    mutable bool dirty_ = true;
    mutable Rect rect_;
    mutable Affine2D local_;
    mutable Affine2D world_;
    mutable std::uint64_t version_ = 0;
};

}  // namespace pelumo
