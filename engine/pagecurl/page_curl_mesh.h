// The triangles of a page turn, in the book's local space (origin at its centre, y up): the page
// revealed under the turn (the part beyond the fold), the part of the turning page still lying
// flat (the spine side of the fold), its back face folded over onto the spine side, and a shadow
// along the fold. Texture coordinates are 0..1 over each page picture (v down).
#pragma once

#include <vector>

#include "engine/core/geometry.h"
#include "engine/pagecurl/page_curl_geometry.h"

namespace pelumo {

struct CurlPiece {
    enum class Kind { Under, Front, Back, Shadow };
    Kind kind = Kind::Under;
    std::vector<Vec2> positions;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;  // per vertex (straight alpha); white for the pages
    std::vector<int> indices;
    bool empty() const { return indices.empty(); }
};

// The four pieces in drawing order (Under, Front, Back, Shadow); a piece may be empty (the fold
// outside the page). Without `shadow` the last piece is left empty.
std::vector<CurlPiece> build_curl_mesh(const BookFrame& book, const CurlLayout& layout,
                                       bool shadow = true);

// A convex polygon cut by the half-plane dot(p - origin, normal) >= 0, with its texture
// coordinates carried along; empty when nothing is left.
struct UvPolygon {
    std::vector<Vec2> positions;
    std::vector<Vec2> uvs;
};
UvPolygon clip_to_half_plane(const UvPolygon& polygon, Vec2 origin, Vec2 normal);

// Area of a simple polygon (positive when counter-clockwise).
float polygon_area(const std::vector<Vec2>& points);

}  // namespace pelumo
