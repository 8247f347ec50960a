// The triangles an image is drawn with, in its local space (y up): the whole rectangle, nine
// slices of a bordered sprite, or the part a fill amount shows (horizontal, vertical, or a radial
// sweep about a corner, an edge's midpoint or the centre).
#pragma once

#include <vector>

#include "engine/core/geometry.h"
#include "engine/ui/image.h"

namespace pelumo {

struct LocalMesh {
    std::vector<Vec2> positions;  // local space, y up
    std::vector<Vec2> uvs;        // texture coordinates, 0..1, v down
    std::vector<int> indices;
};

struct ImageShape {
    Rect rect;            // where the sprite goes (local)
    Rect uv{0, 0, 1, 1};  // the sprite's part of its texture (normalised, v down)
    Vec2 sprite_size;     // pixels, for the borders of sliced images
    float border_left = 0, border_bottom = 0, border_right = 0, border_top = 0;
    Image::Type type = Image::Type::Simple;
    Image::FillMethod fill_method = Image::FillMethod::Radial360;
    int fill_origin = 0;
    float fill_amount = 1.0f;
    bool fill_clockwise = true;
};

// The shape an Image component draws.
ImageShape image_shape(const Image& image);
LocalMesh build_image_mesh(const ImageShape& shape);

}  // namespace pelumo
