// Draws a scene: each top-level canvas in sort order, and below it every active object depth
// first in sibling order (first drawn first): images, texts (rich text spans in their colours)
// and masks. A mask clips its subtree with a clip rectangle while it is axis-aligned on the
// target; a rotated one draws its subtree into an offscreen target in the mask's own space and
// draws that back rotated. Masks nest. Also renders a scene, or what one camera sees, once into
// an offscreen picture read back as a new texture.
//
// A frame is first collected into a display list (every item's triangles, bounds and a hash of
// what it draws; new glyphs reach their pages once), then replayed. draw() replays all of it;
// draw_changes() compares it with the frame drawn before into the same picture and redraws only
// the rectangles that changed (see display_list.h).
#pragma once

#include <SDL2/SDL_render.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/display_list.h"
#include "engine/render/renderer.h"
#include "engine/text/font_library.h"
#include "engine/text/text_types.h"

namespace pelumo {

class Camera;
struct LifeToken;
class Image;
class Scene;
class SceneObject;
class Text;

class SceneRenderer {
public:
    explicit SceneRenderer(Renderer& renderer, FontLibrary& fonts = FontLibrary::shared());

    // Draws into the renderer's current target; `view` maps window pixels onto the target.
    // With `camera` only the canvases seen through it are drawn.
    void draw(const Scene& scene, const Camera* camera = nullptr, Affine2D view = {});

    // The scene (or what `camera` sees) rendered once into a `width` x `height` offscreen
    // picture and read back as a new opaque texture; null (with an error line) when it fails.
    // The offscreen target is destroyed at once.
    std::shared_ptr<Texture> capture(const Scene& scene, int width, int height,
                                     const Camera* camera = nullptr);

    // Draws into the renderer's current target, which holds the frame this renderer drew into
    // it last with draw_changes() (or anything, with `full`): only the rectangles where the
    // scene's items changed are cleared to `background` and drawn again. Returns those
    // rectangles (empty: nothing changed, nothing was drawn); with `full` the whole target.
    const std::vector<PixelRect>& draw_changes(const Scene& scene, Color background, bool full);
    // Forgets the frame kept for draw_changes(), so the next one draws everything.
    void forget_frame() { kept_valid_ = false; }

    // Objects drawn in the last draw (images and texts), for checks and benchmarks.
    std::size_t drawn_count() const { return drawn_; }
    // The rectangles the last draw_changes() drew again (target pixels).
    const std::vector<PixelRect>& last_changes() const { return changed_; }
    // Pixels cleared and drawn again by the last draw_changes().
    std::uint64_t redrawn_pixels() const { return redrawn_pixels_; }
    std::size_t cached_layouts() const { return layouts_.size(); }

private:
    struct Context {
        Affine2D view;                  // window pixels to target pixels
        std::optional<PixelRect> clip;  // current clip on the target
        std::int32_t group = -1;        // the display-list group being collected into
        PixelRect whole;                // the target's pixels
    };
    struct CachedLayout {
        std::weak_ptr<const LifeToken> token;
        std::uint64_t version = 0;
        float width = 0;
        Color color;
        TextLayout layout;
        std::uint64_t used = 0;
    };

    // Collecting a frame into `list_`.
    void collect(DisplayList& list, const Scene& scene, const Camera* camera, Affine2D view);
    void collect_object(const SceneObject& object, const Context& ctx);
    void collect_children(const SceneObject& object, const Context& ctx);
    void collect_masked(const SceneObject& object, const Context& ctx);
    void collect_image(const Image& image, const Context& ctx);
    void collect_text(const Text& text, const Context& ctx);
    const TextLayout& layout_for(const Text& text);
    void emit(const Texture* texture, const Affine2D& m, const std::vector<Vec2>& positions,
              const std::vector<Vec2>& uvs, const std::vector<int>& indices, Color color);
    // Replaying a collected list; with `limit` only what meets it, clipped to it.
    void replay(const DisplayList& list, const std::vector<DisplayList::Item>& items,
                std::optional<PixelRect> limit);

    Renderer* renderer_;
    FontLibrary* fonts_;
    std::unordered_map<const Text*, CachedLayout> layouts_;
    std::uint64_t draw_serial_ = 0;
    std::size_t drawn_ = 0;
    bool warned_no_target_ = false;
    DisplayList* list_ = nullptr;  // the list being collected
    // The frame last drawn with draw_changes(), the one being built, and scratch for draw().
    DisplayList kept_, next_, scratch_;
    bool kept_valid_ = false;
    std::vector<PixelRect> changed_;
    std::uint64_t redrawn_pixels_ = 0;
    // Scratch buffers reused between draws.
    std::vector<SDL_Vertex> vertices_;
    std::unordered_map<const Texture*, std::vector<SDL_Vertex>> glyph_batches_;
};

}  // namespace pelumo
