// The way for a component to draw its own textured, coloured triangles: it implements MeshDrawer
// besides Component, and the scene renderer, meeting it in draw order while it is enabled and
// active, hands it a MeshSink. Positions are in the local space of the component's rectangle
// (y up, pivot at the origin), texture coordinates 0..1 with v down, colours straight alpha.
#pragma once

#include <span>

#include "engine/core/geometry.h"
#include "engine/gfx/texture.h"

namespace pelumo {

struct MeshVertex {
    Vec2 position;
    Vec2 uv;
    Color color;
};

class MeshSink {
public:
    // Draws triangles: every three `indices` (or, without indices, every three vertices) make one.
    // `texture` null draws plain colour.
    virtual void add_triangles(const Texture* texture, std::span<const MeshVertex> vertices,
                               std::span<const int> indices) = 0;

protected:
    ~MeshSink() = default;
};

class MeshDrawer {
public:
    virtual ~MeshDrawer() = default;
    virtual void draw_mesh(MeshSink& sink) const = 0;
};

}  // namespace pelumo
