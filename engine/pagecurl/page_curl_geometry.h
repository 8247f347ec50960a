// The geometry of a page being turned over an open book, in the book's local space (origin at
// its centre, y up; W and H the size of both pages together, so one page is W/2 wide). The
// dragged page corner follows a point but stays within the page width of the spine's bottom and
// within the page diagonal of the spine's top; the fold is the perpendicular bisector of the
// corner and the page's resting corner, meeting the bottom edge at t1 (never beyond the spine).
// Turning the right page folds it towards the left (RightToLeft); the left page the other way.
// Angles are in degrees, counter-clockwise.
#pragma once

#include <vector>

#include "engine/core/geometry.h"

namespace pelumo {

enum class FlipType { RightToLeft = 0, LeftToRight = 1 };

inline constexpr float kRadiansToDegrees = 57.29578f;

// The fixed points of a book of `width` x `height`.
struct BookFrame {
    float width = 0, height = 0;
    Vec2 sb;            // spine bottom
    Vec2 st;            // spine top
    Vec2 ebr;           // bottom right corner
    Vec2 ebl;           // bottom left corner
    float radius1 = 0;  // page width: sb to ebr
    float radius2 = 0;  // page diagonal
    static BookFrame of_size(float width, float height);
};

// Where the corner goes when the follow point is `f`: `f` itself inside both circles, else
// pulled onto the nearer limit.
Vec2 curl_corner_position(const BookFrame& book, Vec2 f);

// The fold between the corner at `c` and the page's resting corner `corner`: `t1` gets the
// point where it meets the bottom edge (clamped to the spine); returns the angle of the fold
// from its middle towards t1.
float curl_clip_angle(const BookFrame& book, Vec2 c, Vec2 corner, Vec2& t1);

// One laid-out moment of a turn.
struct CurlLayout {
    FlipType mode = FlipType::RightToLeft;
    Vec2 follow;              // f
    Vec2 corner;              // c
    Vec2 fold_bottom;         // t1
    float clip_rotation = 0;  // rotation of the clipping plane whose edge is the fold
    // Rotation of the turned face, relative to the clipping plane and in the book's space.
    float face_local_rotation = 0;
    float face_rotation = 0;
    // Unit normal of the fold pointing to the side where the turning page still lies (the spine
    // side); the other side shows the page underneath.
    Vec2 keep_normal;
};

CurlLayout curl_layout(const BookFrame& book, FlipType mode, Vec2 follow);

// After a release: true when the turn completes, false when the page falls back.
bool curl_release_goes_forward(const BookFrame& book, FlipType mode, Vec2 corner);

// The automatic turn: the first point (where the drag starts) and the follow point of each
// step, the corner travelling on a parabola from a tenth of a page inside the outer edge, near
// the bottom, up to mid-height at the spine and on towards the other side.
struct CurlPath {
    Vec2 start;
    std::vector<Vec2> steps;
    float step_time = 0;  // seconds between steps (the first comes one step time in)
};
CurlPath curl_auto_path(const BookFrame& book, FlipType mode, float flip_time, int frames);

// The stepped motion of a release: steps of 0.025 s, the integer part of duration / 0.025 of
// them, each moving by the same displacement from `from` to `to`.
inline constexpr float kCurlTweenStep = 0.025f;
int curl_tween_step_count(float duration);
std::vector<Vec2> curl_tween_steps(Vec2 from, Vec2 to, float duration);

}  // namespace pelumo
