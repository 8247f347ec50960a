// Draws a scene: each top-level canvas in sort order, and below it every active object depth
// first in sibling order (first drawn first): images, texts (rich text spans in their colours)
// and masks. A mask clips its subtree with a clip rectangle while it is axis-aligned on the
// target; a rotated one draws its subtree into an offscreen target in the mask's own space and
// draws that back rotated. Masks nest. Also renders a scene, or what one camera sees, once into
// an offscreen picture read back as a new texture.
#pragma once

#include <SDL2/SDL_render.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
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

    // Objects drawn in the last draw (images and texts), for checks and benchmarks.
    std::size_t drawn_count() const { return drawn_; }
    std::size_t cached_layouts() const { return layouts_.size(); }

private:
    struct Context {
        Affine2D view;                  // window pixels to target pixels
        std::optional<PixelRect> clip;  // current clip on the target
    };
    struct CachedLayout {
        std::weak_ptr<const LifeToken> token;
        std::uint64_t version = 0;
        float width = 0;
        Color color;
        TextLayout layout;
        std::uint64_t used = 0;
    };

    void draw_object(const SceneObject& object, const Context& ctx);
    void draw_children(const SceneObject& object, const Context& ctx);
    void draw_masked(const SceneObject& object, const Context& ctx);
    void draw_image(const Image& image, const Context& ctx);
    void draw_text(const Text& text, const Context& ctx);
    const TextLayout& layout_for(const Text& text);
    void emit(const Texture* texture, const Affine2D& m, const std::vector<Vec2>& positions,
              const std::vector<Vec2>& uvs, const std::vector<int>& indices, Color color);

    Renderer* renderer_;
    FontLibrary* fonts_;
    std::unordered_map<const Text*, CachedLayout> layouts_;
    std::uint64_t draw_serial_ = 0;
    std::size_t drawn_ = 0;
    bool warned_no_target_ = false;
    // Scratch buffers reused between draws.
    std::vector<SDL_Vertex> vertices_;
    std::unordered_map<const Texture*, std::vector<SDL_Vertex>> glyph_batches_;
};

}  // namespace pelumo
