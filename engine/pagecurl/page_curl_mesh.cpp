#include "engine/pagecurl/page_curl_mesh.h"

#include <cmath>

namespace pelumo {

namespace {

constexpr float kShadowAlpha = 0.45f;
constexpr float kShadowReach = 0.35f;  // of the shadow's width, where it has faded out

// A rectangle of a page picture: corners counter-clockwise from the bottom-left one.
UvPolygon quad(Vec2 origin, Vec2 along, Vec2 up, float width, float height) {
    UvPolygon q;
    q.positions = {origin, origin + along * width, origin + along * width + up * height,
                   origin + up * height};
    q.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    return q;
}

CurlPiece fan(CurlPiece::Kind kind, const UvPolygon& poly, Color color) {
    CurlPiece piece;
    piece.kind = kind;
    if (poly.positions.size() < 3)
        return piece;
    piece.positions = poly.positions;
    piece.uvs = poly.uvs;
    piece.colors.assign(poly.positions.size(), color);
    for (int i = 1; i + 1 < static_cast<int>(poly.positions.size()); ++i)
        piece.indices.insert(piece.indices.end(), {0, i, i + 1});
    return piece;
}

Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}

}  // namespace

UvPolygon clip_to_half_plane(const UvPolygon& polygon, Vec2 origin, Vec2 normal) {
    UvPolygon out;
    const std::size_t n = polygon.positions.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec2 a = polygon.positions[i], b = polygon.positions[j];
        const float da = (a - origin).dot(normal), db = (b - origin).dot(normal);
        if (da >= 0) {
            out.positions.push_back(a);
            out.uvs.push_back(polygon.uvs[i]);
        }
        if ((da >= 0) != (db >= 0)) {
            const float t = da / (da - db);
            out.positions.push_back(lerp(a, b, t));
            out.uvs.push_back(lerp(polygon.uvs[i], polygon.uvs[j], t));
        }
    }
    if (out.positions.size() < 3)
        return {};
    return out;
}

float polygon_area(const std::vector<Vec2>& points) {
    float twice = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

std::vector<CurlPiece> build_curl_mesh(const BookFrame& book, const CurlLayout& layout,
                                       bool shadow) {
    const bool rtl = layout.mode == FlipType::RightToLeft;
    const float page_w = book.width / 2, page_h = book.height;
    const Vec2 t1 = layout.fold_bottom;
    const Vec2 keep = layout.keep_normal;

    // The page lying where the turn starts (the right page for a right-to-left turn).
    const Vec2 page_origin = rtl ? book.sb : book.ebl;
    const UvPolygon page = quad(page_origin, {1, 0}, {0, 1}, page_w, page_h);

    std::vector<CurlPiece> pieces;
    const Color white = Color::white();
    pieces.push_back(fan(CurlPiece::Kind::Under, clip_to_half_plane(page, t1, -keep), white));
    pieces.push_back(fan(CurlPiece::Kind::Front, clip_to_half_plane(page, t1, keep), white));

    // The back face: its bottom edge runs from the corner along to the fold's bottom point.
    const float r = layout.face_rotation / kRadiansToDegrees;
    const Vec2 along{std::cos(r), std::sin(r)};
    const Vec2 up{-along.y, along.x};
    const UvPolygon back = rtl ? quad(layout.corner, along, up, page_w, page_h)
                               : quad(layout.corner - along * page_w, along, up, page_w, page_h);
    pieces.push_back(fan(CurlPiece::Kind::Back, clip_to_half_plane(back, t1, keep), white));

    CurlPiece shade;
    shade.kind = CurlPiece::Kind::Shadow;
    if (shadow) {
        // Along the fold on the spine side, from a quarter page below t1 to the page diagonal
        // above it, darkest at the fold and kept within the book. The first texture coordinate
        // carries the darkness through the clipping (1 at the fold).
        const Vec2 fold_dir{-keep.y, keep.x};
        const float d = std::sqrt(page_w * page_w + page_h * page_h);
        const float reach = page_w * kShadowReach;
        const Vec2 lo = t1 - fold_dir * (book.width / 4), hi = t1 + fold_dir * d;
        UvPolygon poly;
        poly.positions = {lo, hi, hi + keep * reach, lo + keep * reach};
        poly.uvs = {{1, 0}, {1, 0}, {0, 0}, {0, 0}};
        const Vec2 lower_left = book.ebl, upper_right{book.ebr.x, book.st.y};
        poly = clip_to_half_plane(poly, lower_left, {1, 0});
        poly = clip_to_half_plane(poly, lower_left, {0, 1});
        poly = clip_to_half_plane(poly, upper_right, {-1, 0});
        poly = clip_to_half_plane(poly, upper_right, {0, -1});
        shade = fan(CurlPiece::Kind::Shadow, poly, Color::clear());
        for (std::size_t i = 0; i < shade.colors.size(); ++i) {
            shade.colors[i] = Color{0, 0, 0, kShadowAlpha * shade.uvs[i].x};
            shade.uvs[i] = {0, 0};
        }
    }
    pieces.push_back(std::move(shade));
    return pieces;
}

}  // namespace pelumo
