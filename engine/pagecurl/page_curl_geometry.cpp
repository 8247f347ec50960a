/*
 * Works out the shape and motion of a turn, with no state kept between calls. A BookFrame supplies
 * the fixed points; curl_layout limits the follow point, finds the fold with curl_clip_angle and
 * derives from it the rotations and the normal used for clipping. The path and tween functions
 * list successive points for a turn or a release.
 */
#include "engine/pagecurl/page_curl_geometry.h"

#include <cmath>

namespace pelumo {

namespace {

float angle_of(Vec2 v) {
    return std::atan2(v.y, v.x) * kRadiansToDegrees;
}

Vec2 unit_at(float degrees) {
    const float r = degrees / kRadiansToDegrees;
    return {std::cos(r), std::sin(r)};
}

Vec2 toward(Vec2 from, Vec2 to, float distance) {
    const Vec2 d = to - from;
    const float len = d.length();
    if (len <= 0.0f)
        return from;
    return from + d * (distance / len);
}

}  // namespace

BookFrame BookFrame::of_size(float width, float height) {
    BookFrame b;
    b.width = width;
    b.height = height;
    b.sb = {0, -height / 2};
    b.ebr = {width / 2, -height / 2};
    b.ebl = {-width / 2, -height / 2};
    b.st = {0, height / 2};
    b.radius1 = (b.ebr - b.sb).length();
    b.radius2 = std::sqrt((width / 2) * (width / 2) + height * height);
    return b;
}

Vec2 curl_corner_position(const BookFrame& book, Vec2 f) {
    Vec2 c = f;
    if ((f - book.sb).length() >= book.radius1)
        c = toward(book.sb, f, book.radius1);
    // Tests the already limited `c`, not `f`. In an 8 x 3 book, f = (0, -10) is first pulled to
    // (0, -5.5), still 7 from st, then to (0, -3.5).
    if ((c - book.st).length() > book.radius2)
        c = toward(book.st, c, book.radius2);
    return c;
}

float curl_clip_angle(const BookFrame& book, Vec2 c, Vec2 corner, Vec2& t1) {
    const Vec2 t0 = (c + corner) * 0.5f;
    const Vec2 d = corner - t0;
    const float a = std::atan2(d.y, d.x);
    // The fold is at right angles to d and reaches the bottom edge after a change of d.y in
    // height, hence this sideways shift. With corner (4, -1.5) and c (2, 0.5), t0 is (3, -0.5), d
    // is (1, -1) and x1 is 2.
    float x1 = t0.x - d.y * std::tan(a);
    if ((x1 > book.sb.x && corner.x < book.sb.x) || (x1 < book.sb.x && book.sb.x < corner.x))
        x1 = book.sb.x;
    t1 = {x1, book.sb.y};
    return angle_of(t1 - t0);
}

CurlLayout curl_layout(const BookFrame& book, FlipType mode, Vec2 follow) {
    CurlLayout l;
    l.mode = mode;
    l.follow = follow;
    l.corner = curl_corner_position(book, follow);
    if (mode == FlipType::RightToLeft) {
        float theta = curl_clip_angle(book, l.corner, book.ebr, l.fold_bottom);
        // A corner dragged below the book puts t1 above t0, giving an angle such as 135; without
        // the half turn keep_normal would point away from the spine.
        if (theta > -90.0f)
            theta += 180.0f;
        const float phi = theta + 90.0f;
        l.clip_rotation = phi;
        l.face_rotation = angle_of(l.fold_bottom - l.corner);
        l.face_local_rotation = l.face_rotation - phi;
        l.keep_normal = -unit_at(phi);
    } else {
        // Angles 180 apart describe the same fold line, so theta is brought into one half turn:
        // -45 becomes 135, and clip_rotation 45 then points to the spine side.
        float theta =
            std::fmod(curl_clip_angle(book, l.corner, book.ebl, l.fold_bottom) + 180.0f, 180.0f);
        if (theta < 0.0f)
            theta += 180.0f;
        l.clip_rotation = theta - 90.0f;
        l.face_local_rotation = angle_of(l.fold_bottom - l.corner) - 90.0f - theta;
        l.face_rotation = l.face_local_rotation + l.clip_rotation;
        l.keep_normal = unit_at(l.clip_rotation);
    }
    return l;
}

bool curl_release_goes_forward(const BookFrame& book, FlipType mode, Vec2 corner) {
    const float dl = (corner - book.ebl).length();
    const float dr = (corner - book.ebr).length();
    // Equal distances complete the turn in both modes.
    if (mode == FlipType::RightToLeft)
        return !(dl > dr);
    return !(dl < dr);
}

CurlPath curl_auto_path(const BookFrame& book, FlipType mode, float flip_time, int frames) {
    CurlPath path;
    if (frames <= 0)
        return path;
    const float xc = (book.ebr.x + book.ebl.x) / 2;
    const float xl = (book.ebr.x - book.ebl.x) / 2 * 0.9f;
    const float h = std::abs(book.ebr.y) * 0.9f;
    const float dx = 2 * xl / static_cast<float>(frames);
    path.step_time = flip_time / static_cast<float>(frames);
    auto y = [&](float x) { return -h * (x - xc) * (x - xc) / (xl * xl); };
    const bool right = mode == FlipType::RightToLeft;
    float x = right ? xc + xl : xc - xl;
    path.start = {x, y(x)};
    // Each point is stored before x moves, so the first step equals start and the last is one dx
    // short of the far end: width 8 and 4 frames give x 3.6, 1.8, 0, -1.8.
    for (int i = 0; i < frames; ++i) {
        path.steps.push_back({x, y(x)});
        x += right ? -dx : dx;
    }
    return path;
}

int curl_tween_step_count(float duration) {
    // 0.15 / 0.025 is 5.9999... in binary: a hair of slack keeps it 6.
    return static_cast<int>(std::floor(duration / kCurlTweenStep + 1e-4f));
}

std::vector<Vec2> curl_tween_steps(Vec2 from, Vec2 to, float duration) {
    // `from` itself is left out of the list, and a duration clearly under one step gives an empty
    // one.
    const int n = curl_tween_step_count(duration);
    std::vector<Vec2> out;
    if (n <= 0)
        return out;
    const Vec2 step = (to - from) / static_cast<float>(n);
    Vec2 p = from;
    for (int i = 0; i < n; ++i) {
        p += step;
        out.push_back(p);
    }
    return out;
}

}  // namespace pelumo
