// PageCurl: draws a page turn over a book as one mesh: the page revealed under the turn, the
// part of the turning page still lying flat, its back face folded over and the shadow along the
// fold, all clipped along the moving fold line. The book is this object's rectangle (both pages;
// the geometry's origin is the rectangle's centre). Whoever drives the turn hands it each
// moment's layout and the three page pictures; without a layout it draws nothing.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/texture.h"
#include "engine/pagecurl/page_curl_geometry.h"
#include "engine/render/mesh_drawer.h"
#include "engine/scene/component.h"
#include "engine/scene/component_registry.h"

namespace pelumo {

class PageCurl : public Component, public MeshDrawer {
public:
    static constexpr std::string_view kTypeName = "PageCurl";
    std::string_view type_name() const override { return kTypeName; }

    // The book's fixed points for this object's current size.
    BookFrame book() const;

    // The pictures of a turn: `under` the page revealed, `front` the turning page's face, `back`
    // its other face. A piece without a picture is not drawn: what lies behind shows there.
    void set_pages(std::shared_ptr<Sprite> under, std::shared_ptr<Sprite> front,
                   std::shared_ptr<Sprite> back);
    void set_layout(const CurlLayout& layout);
    void clear();
    const std::optional<CurlLayout>& layout() const { return layout_; }

    bool shadow() const { return shadow_; }
    void set_shadow(bool on);
    Color page_color = Color::white();

    void draw_mesh(MeshSink& sink) const override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

private:
    void changed();
    std::optional<CurlLayout> layout_;
    std::shared_ptr<Sprite> under_, front_, back_;
    bool shadow_ = true;
};

void register_page_curl_components(ComponentRegistry& registry);

}  // namespace pelumo
