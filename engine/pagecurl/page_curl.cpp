/*
 * Stores one moment of a page turn and makes textured triangles from it when asked to draw. The
 * setters replace parts of that state and mark the object's visuals as changed; draw_mesh then
 * builds the mesh from the stored layout, the sprites and the current rectangle. Templates carry
 * only the shadow switch and the page colour, and the component registers itself during static
 * initialisation.
 */
#include "engine/pagecurl/page_curl.h"

#include "engine/pagecurl/page_curl_mesh.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {

BookFrame PageCurl::book() const {
    const Rect r = rect().rect();
    return BookFrame::of_size(r.width, r.height);
}

void PageCurl::set_pages(std::shared_ptr<Sprite> under, std::shared_ptr<Sprite> front,
                         std::shared_ptr<Sprite> back) {
    under_ = std::move(under);
    front_ = std::move(front);
    back_ = std::move(back);
    changed();
}

void PageCurl::set_layout(const CurlLayout& layout) {
    layout_ = layout;
    changed();
}

// Dropping the layout is what stops the drawing; resetting the sprites also gives up this
// component's share in their ownership.
void PageCurl::clear() {
    layout_.reset();
    under_.reset();
    front_.reset();
    back_.reset();
    changed();
}

void PageCurl::set_shadow(bool on) {
    shadow_ = on;
    changed();
}

// The setters may run before the component is attached, when there is no object to mark.
void PageCurl::changed() {
    if (attached())
        object().mark_visual_changed();
}

void PageCurl::draw_mesh(MeshSink& sink) const {
    if (!layout_)
        return;
    const Rect r = rect().rect();
    if (r.width <= 0 || r.height <= 0)
        return;
    const Vec2 centre = r.center();
    // Mesh positions are relative to the book's centre, so `centre` is added to each vertex below.
    const auto pieces = build_curl_mesh(book(), *layout_, shadow_);
    std::vector<MeshVertex> vertices;
    for (const CurlPiece& piece : pieces) {
        if (piece.empty())
            continue;
        const Sprite* sprite = nullptr;
        switch (piece.kind) {
            case CurlPiece::Kind::Under:
                sprite = under_.get();
                break;
            case CurlPiece::Kind::Front:
                sprite = front_.get();
                break;
            case CurlPiece::Kind::Back:
                sprite = back_.get();
                break;
            case CurlPiece::Kind::Shadow:
                break;
        }
        // The shadow has no sprite: it goes on with a null texture and is coloured by its vertices
        // alone.
        if (piece.kind != CurlPiece::Kind::Shadow && !sprite)
            continue;
        const Texture* texture = sprite ? sprite->texture.get() : nullptr;
        // The sprite's part of its texture, normalised (v down).
        Rect uv{0, 0, 1, 1};
        // A sprite at x 256, 512 wide, in a texture 1024 wide gives uv.x 0.25 and uv.width 0.5, so
        // page coordinate 1 lands at 0.75. The size test avoids a division by zero.
        if (texture && texture->width() > 0 && texture->height() > 0) {
            const float tw = static_cast<float>(texture->width());
            const float th = static_cast<float>(texture->height());
            uv = Rect{sprite->rect.x / tw, sprite->rect.y / th, sprite->rect.width / tw,
                      sprite->rect.height / th};
        }
        vertices.clear();
        for (std::size_t i = 0; i < piece.positions.size(); ++i) {
            const Vec2 t = piece.uvs[i];
            Color c = piece.colors[i];
            if (piece.kind != CurlPiece::Kind::Shadow)
                c = c * page_color;
            vertices.push_back(MeshVertex{
                piece.positions[i] + centre, {uv.x + t.x * uv.width, uv.y + t.y * uv.height}, c});
        }
        sink.add_triangles(texture, vertices, piece.indices);
    }
}

void PageCurl::write(TemplateWriter& out) const {
    out.set("shadow", shadow_);
    out.set("pageColor", page_color);
}

void PageCurl::read(TemplateReader& in) {
    in.get("shadow", shadow_);
    in.get("pageColor", page_color);
}

void register_page_curl_components(ComponentRegistry& registry) {
    registry.add<PageCurl>(std::string(PageCurl::kTypeName));
}

namespace {
// In the shared engine library every module's objects are linked whole, so this runs when the
// library loads, before any template is read.
const bool registered = [] {
    register_page_curl_components(ComponentRegistry::global());
    return true;
}();
}  // namespace

}  // namespace pelumo
