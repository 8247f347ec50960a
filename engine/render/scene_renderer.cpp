/*
 * Turns a scene into a display list of triangles in target pixels, then plays that list to the
 * renderer. collect() walks the canvases and points list_ at the list being filled, so the
 * collect_ methods append to it without passing it on; replay() only reads the finished list. A
 * Context travels down the walk by value and carries the matrix, clip and group that apply to the
 * subtree. vertices_, glyph_batches_ and the layout cache are shared by these methods, which
 * therefore can't run concurrently on one instance.
 */
#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/image_mesh.h"
#include "engine/render/mesh_drawer.h"
#include "engine/scene/scene.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"

namespace pelumo {

namespace {

// Longest side of a rotated mask's offscreen picture; a larger one is scaled down with its
// proportions kept.
constexpr int kMaxTargetSide = 4096;
// Counted in collect() runs, not time: a layout last used in run 10 is still kept in run 130 and
// dropped in run 131.
constexpr std::uint64_t kLayoutKeepDraws = 120;

SDL_Vertex vertex(Vec2 p, SDL_Color c, Vec2 uv) {
    return SDL_Vertex{SDL_FPoint{p.x, p.y}, c, SDL_FPoint{uv.x, uv.y}};
}

// All four corners are mapped because the matrix may flip or rotate the rectangle. The edges are
// rounded, not the size, so neighbours that share an edge still meet: spans 0 to 10.4 and 10.4 to
// 20.8 become 0 to 10 and 10 to 21.
PixelRect pixel_bounds(const Affine2D& m, const Rect& r) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 p : {r.min(), r.max(), Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y}}) {
        const Vec2 q = m.apply(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    const int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
    return PixelRect{ix0, iy0, static_cast<int>(std::lround(x1)) - ix0,
                     static_cast<int>(std::lround(y1)) - iy0};
}

// Collects the triangles of a component that draws its own mesh, in target pixels.
class TargetMeshSink final : public MeshSink {
public:
    // `scratch` is borrowed and overwritten by each add_triangles() call. collect_object() passes
    // vertices_, the same buffer emit() uses.
    TargetMeshSink(DisplayList& list, const Affine2D& to_target, std::vector<SDL_Vertex>& scratch)
        : list_(list), to_target_(to_target), scratch_(scratch) {}
    void add_triangles(const Texture* texture, std::span<const MeshVertex> vertices,
                       std::span<const int> indices) override {
        scratch_.clear();
        for (const MeshVertex& v : vertices)
            scratch_.push_back(vertex(to_target_.apply(v.position), to_sdl_color(v.color), v.uv));
        list_.add_batch(texture, scratch_, indices);
    }

private:
    DisplayList& list_;
    Affine2D to_target_;
    std::vector<SDL_Vertex>& scratch_;
};

}  // namespace

SceneRenderer::SceneRenderer(Renderer& renderer, FontLibrary& fonts)
    : renderer_(&renderer), fonts_(&fonts) {}

void SceneRenderer::collect(DisplayList& list, const Scene& scene, const Camera* camera,
                            Affine2D view) {
    // layout_for() stamps its entries with this number, so it has to advance before the walk
    // starts.
    ++draw_serial_;
    drawn_ = 0;
    fonts_->glyphs().next_frame();
    list.clear();
    list_ = &list;
    const PixelRect whole{0, 0, renderer_->target_width(), renderer_->target_height()};
    // Starts from the clip the caller has set, so the recorded item clips already include it.
    // Group -1 is the top level of the list.
    const Context ctx{view, renderer_->clip(), -1, whole};
    for (SceneObject* object : scene.canvases()) {
        // The ancestors are checked here once; below this point collect_object() needs to test
        // only each object's own flag, as an inactive parent ends the descent.
        if (!object->active_in_hierarchy())
            continue;
        if (camera) {
            const Canvas* canvas = object->get_component<Canvas>();
            if (!canvas || canvas->camera() != camera)
                continue;
        }
        collect_object(*object, ctx);
    }
    list_ = nullptr;
    // Glyphs new in this frame reach their pages once, before anything is drawn.
    fonts_->glyphs().flush();
    // Comes after the flush, which can still change the glyph pages that the list's batches refer
    // to.
    list.seal_texture_versions();
    // The map is keyed by raw pointers, so a destroyed Text is recognised by its expired token and
    // the key is not dereferenced.
    std::erase_if(layouts_, [&](const auto& kv) {
        return kv.second.token.expired() || kv.second.used + kLayoutKeepDraws < draw_serial_;
    });
}

// Uses a list of its own, so a draw() or capture() between two draw_changes() calls leaves the
// kept frame as it was.
void SceneRenderer::draw(const Scene& scene, const Camera* camera, Affine2D view) {
    collect(scratch_, scene, camera, view);
    replay(scratch_, scratch_.items(), std::nullopt);
}

const std::vector<PixelRect>& SceneRenderer::draw_changes(const Scene& scene, Color background,
                                                          bool full) {
    changed_.clear();
    redrawn_pixels_ = 0;
    collect(next_, scene, nullptr, {});
    const PixelRect whole{0, 0, renderer_->target_width(), renderer_->target_height()};
    if (full || !kept_valid_) {
        changed_.push_back(whole);
    } else {
        changed_ = DisplayList::damage(kept_, next_);
        // Areas are summed per rectangle, so an overlap counts twice. On a 1000 x 1000 target a
        // sum of 700,000 keeps the separate rectangles, while 700,001 replaces them with the whole
        // target.
        std::int64_t pixels = 0;
        for (PixelRect& r : changed_) {
            r = r.intersect(whole);
            pixels += static_cast<std::int64_t>(r.w) * r.h;
        }
        std::erase_if(changed_, [](const PixelRect& r) { return r.empty(); });
        // Most of the picture changed: one pass over all of it costs less.
        if (pixels * 10 > static_cast<std::int64_t>(whole.w) * whole.h * 7)
            changed_.assign(1, whole);
    }
    const auto previous_clip = renderer_->clip();
    for (const PixelRect& r : changed_) {
        // With no clip on entry, replay() is bounded by `r` and the items' own clips, and the clip
        // left by the previous rectangle can't leak in.
        renderer_->set_clip(std::nullopt);
        renderer_->clear_rect(r, background);
        replay(next_, next_.items(), r);
        redrawn_pixels_ += static_cast<std::uint64_t>(r.w) * static_cast<std::uint64_t>(r.h);
    }
    renderer_->set_clip(previous_clip);
    // The new frame becomes the one to compare with next time; the old list is cleared and
    // refilled by the next collect().
    std::swap(kept_, next_);
    kept_valid_ = true;
    return changed_;
}

// Calls itself for the items of a rotated mask. The clip found on entry is put back at the end,
// while item clips replace it instead of being intersected with it.
void SceneRenderer::replay(const DisplayList& list, const std::vector<DisplayList::Item>& items,
                           std::optional<PixelRect> limit) {
    const std::optional<PixelRect> entry_clip = renderer_->clip();
    std::optional<PixelRect> current = entry_clip;
    // `current` mirrors the renderer's clip so that runs of items with the same clip don't set it
    // again.
    auto use_clip = [&](const std::optional<PixelRect>& clip) {
        if (clip != current) {
            renderer_->set_clip(clip);
            current = clip;
        }
    };
    for (const DisplayList::Item& item : items) {
        std::optional<PixelRect> clip = item.clip;
        if (limit) {
            if (item.bounds.intersect(*limit).empty())
                continue;
            // Narrows the item to the rectangle being redrawn; without this, blended items would
            // be drawn a second time over pixels that were not cleared.
            clip = clip ? clip->intersect(*limit) : *limit;
        }
        if (clip && clip->empty())
            continue;
        if (item.group < 0) {
            use_clip(clip);
            for (std::uint32_t b = item.first_batch; b < item.first_batch + item.batch_count; ++b) {
                const DisplayList::Batch& batch = list.batch(b);
                renderer_->draw_triangles(batch.texture, list.vertices(batch), list.indices(batch));
            }
            continue;
        }
        // A rotated mask: its subtree into a picture, the picture back through its quad.
        const DisplayList::Group& group = list.group(item.group);
        // The shared pointer holds the target until its quad is drawn, so a mask nested inside
        // gets a different one from the pool.
        auto target = renderer_->acquire_target(group.width, group.height);
        if (!target) {
            if (!warned_no_target_) {
                warned_no_target_ = true;
                Log::warn(
                    "render: no offscreen target for a rotated mask; its subtree is not drawn");
            }
            continue;
        }
        RenderTarget* previous = renderer_->target();
        // Cleared to transparent so that pixels the subtree doesn't cover leave the background
        // visible when the quad is blended.
        renderer_->set_target(target.get(), Color::clear());
        // No limit is passed: it is in the outer target's pixels, whereas these items are in the
        // picture's. The limit is applied to the quad through `clip`.
        replay(list, group.items, std::nullopt);
        renderer_->set_target(previous);
        // Changing targets reset the renderer's clip. Keeping the old value here would make
        // use_clip() skip a clip that has to be set again.
        current = std::nullopt;
        use_clip(clip);
        static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
        renderer_->draw_target(*target, group.quad, kQuad);
    }
    use_clip(entry_clip);
}

// An object's own components come before its children, so the children are drawn over them.
void SceneRenderer::collect_object(const SceneObject& object, const Context& ctx) {
    if (!object.active_self())
        return;
    const Mask* mask = object.get_component<Mask>();
    // Only Image components are held back by this; texts and mesh drawers on the same object are
    // still collected.
    const bool hide_own = mask && mask->active_and_enabled() && !mask->show_graphic();
    for (const auto& c : object.components()) {
        if (!c->active_and_enabled())
            continue;
        if (const auto* image = dynamic_cast<const Image*>(c.get())) {
            if (!hide_own)
                collect_image(*image, ctx);
        } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
            collect_text(*text, ctx);
        } else if (const auto* mesh = dynamic_cast<const MeshDrawer*>(c.get())) {
            // The component's address identifies the item from one frame to the next. Its
            // triangles must be added between begin_item() and finish_item().
            list_->begin_item(reinterpret_cast<std::uintptr_t>(c.get()), ctx.clip);
            TargetMeshSink sink(*list_, ctx.view * c->rect().world_matrix(), vertices_);
            mesh->draw_mesh(sink);
            list_->finish_item(list_->items_of(ctx.group), ctx.whole);
            ++drawn_;
        }
    }
    if (object.clips_children())
        collect_masked(object, ctx);
    else
        collect_children(object, ctx);
}

void SceneRenderer::collect_children(const SceneObject& object, const Context& ctx) {
    for (const auto& child : object.children()) collect_object(*child, ctx);
}

void SceneRenderer::collect_masked(const SceneObject& object, const Context& ctx) {
    const Affine2D& world = object.rect().world_matrix();
    const Affine2D m = ctx.view * world;
    const Rect r = object.rect().rect();
    // A mask without area hides its whole subtree.
    if (r.width <= 0 || r.height <= 0)
        return;
    // Nested masks intersect, so a clip can only shrink on the way down; the outermost one is cut
    // to the target. An empty result drops the subtree without walking it.
    auto clip_to = [&](PixelRect clip) {
        clip = clip.intersect(ctx.clip ? *ctx.clip : ctx.whole);
        if (clip.empty())
            return;
        collect_children(object, Context{ctx.view, clip, ctx.group, ctx.whole});
    };
    if (m.is_axis_aligned(1e-4f)) {
        clip_to(pixel_bounds(m, r));
        return;
    }
    // Rotated: draw the subtree in the mask's own space, then the picture back rotated.
    const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    float tw = std::ceil(r.width * sx), th = std::ceil(r.height * sy);
    const float limit = static_cast<float>(kMaxTargetSide);
    // One factor for both sides: 8192 x 2048 becomes 4096 x 1024, and the quad stretches it back.
    // A very thin mask can end at zero: 10000 x 1 gives a height of 0 and is not drawn.
    if (tw > limit || th > limit) {
        const float k = limit / std::max(tw, th);
        tw = std::floor(tw * k);
        th = std::floor(th * k);
    }
    const auto inverse = world.inverse();
    if (tw < 1 || th < 1 || !inverse)
        return;
    // The subtree is still drawn here, though it may show outside the rotated edges. The flag is
    // shared with replay(), so only one of the two warnings is logged per SceneRenderer.
    if (!renderer_->draws_offscreen()) {
        if (!warned_no_target_) {
            warned_no_target_ = true;
            Log::warn("render: no offscreen target for a rotated mask; clipping to its bounds");
        }
        clip_to(pixel_bounds(m, r));
        return;
    }
    const int w = static_cast<int>(tw), h = static_cast<int>(th);
    const std::int32_t group = list_->add_group(w, h);
    // The factors come from the rounded size, so the mask fills the picture exactly, and y is
    // flipped because local y points up. For a rectangle at (-50, -20) of 100 x 40 and a 200 x 80
    // picture, (-50, 20) lands on (0, 0) and (50, -20) on (200, 80).
    const float kx = tw / r.width, ky = th / r.height;
    const Affine2D local_to_target{kx, 0, 0, -ky, -r.x * kx, (r.y + r.height) * ky};
    // The children's world matrices contain the mask's, which the inverse cancels. The outer clip
    // is left out because it belongs to another target; it goes on the group's item below.
    collect_children(
        object, Context{local_to_target * *inverse, std::nullopt, group, PixelRect{0, 0, w, h}});
    const SDL_Color white{255, 255, 255, 255};
    // Looked up by index only now, since nested masks add groups of their own while the children
    // are collected.
    DisplayList::Group& g = list_->group(group);
    g.quad[0] = vertex(m.apply({r.x, r.y + r.height}), white, {0, 0});
    g.quad[1] = vertex(m.apply({r.x + r.width, r.y + r.height}), white, {1, 0});
    g.quad[2] = vertex(m.apply({r.x + r.width, r.y}), white, {1, 1});
    g.quad[3] = vertex(m.apply({r.x, r.y}), white, {0, 1});
    // Goes into the parent's items, so the picture keeps its place in the drawing order. The set
    // lowest bit keeps this identity apart from component addresses, which are aligned and
    // therefore even.
    list_->add_group_item(list_->items_of(ctx.group), group,
                          reinterpret_cast<std::uintptr_t>(&object) | 1u, ctx.clip, ctx.whole);
}

// `positions` and `uvs` run in parallel, so `uvs` must be at least as long.
void SceneRenderer::emit(const Texture* texture, const Affine2D& m,
                         const std::vector<Vec2>& positions, const std::vector<Vec2>& uvs,
                         const std::vector<int>& indices, Color color) {
    const SDL_Color c = to_sdl_color(color);
    vertices_.clear();
    for (std::size_t i = 0; i < positions.size(); ++i)
        vertices_.push_back(vertex(m.apply(positions[i]), c, uvs[i]));
    list_->add_batch(texture, vertices_, indices);
}

void SceneRenderer::collect_image(const Image& image, const Context& ctx) {
    const Color color = image.color();
    // Fully transparent images add no item and are not counted as drawn.
    if (color.a <= 0)
        return;
    const LocalMesh mesh = build_image_mesh(image_shape(image));
    if (mesh.indices.empty())
        return;
    // Without a sprite the texture is null and the mesh is drawn in plain colour.
    const Texture* texture = image.sprite() ? image.sprite()->texture.get() : nullptr;
    list_->begin_item(reinterpret_cast<std::uintptr_t>(&image), ctx.clip);
    emit(texture, ctx.view * image.rect().world_matrix(), mesh.positions, mesh.uvs, mesh.indices,
         color);
    list_->finish_item(list_->items_of(ctx.group), ctx.whole);
    ++drawn_;
}

// The returned reference stays good while other texts are added to the map, until collect() drops
// old entries at its end.
const TextLayout& SceneRenderer::layout_for(const Text& text) {
    CachedLayout& entry = layouts_[&text];
    const auto token = text.life_token();
    const float width = text.rect().rect().width;
    entry.used = draw_serial_;
    // Comparing tokens catches a new Text at the address of a destroyed one. The height is no part
    // of the key because collect_text() applies vertical alignment afterwards.
    if (entry.token.lock() == token && entry.version == text.text_version() &&
        entry.width == width && entry.color == text.color())
        return entry.layout;
    entry.token = token;
    entry.version = text.text_version();
    entry.width = width;
    entry.color = text.color();
    // Lines align within the rectangle's width, also when they do not wrap.
    entry.layout = layout_text(text.layout_spans(), text.layout_style(), width, *fonts_);
    return entry.layout;
}

void SceneRenderer::collect_text(const Text& text, const Context& ctx) {
    const TextLayout& layout = layout_for(text);
    if (layout.glyphs.empty())
        return;
    const Rect r = text.rect().rect();
    float top = r.y + r.height;  // y up: the first line hangs from the top edge
    // With a height of 100 and a layout 40 high, Middle lowers the top by 30 and Bottom by 60. A
    // layout taller than the rectangle makes the difference negative and moves the top up, so the
    // text overflows.
    if (text.vertical_alignment() == Text::VerticalAlignment::Middle)
        top -= (r.height - layout.size.y) * 0.5f;
    else if (text.vertical_alignment() == Text::VerticalAlignment::Bottom)
        top -= r.height - layout.size.y;
    const Affine2D m = ctx.view * text.rect().world_matrix();
    GlyphCache& glyphs = fonts_->glyphs();
    // Empties the batches but keeps their storage; pages this text doesn't use stay empty and are
    // skipped below.
    for (auto& [page, batch] : glyph_batches_) batch.clear();
    for (const PositionedGlyph& g : layout.glyphs) {
        const GlyphImage& img = glyphs.get(*g.font, g.codepoint, g.missing);
        // Positions come from the layout, so leaving out a glyph without an image doesn't shift
        // the others.
        if (!img.page)
            continue;
        const float x0 = r.x + g.x + img.offset.x;
        // Layout y runs downwards and local y upwards. With top 100, g.y 20, offset 3 and height
        // 12, the glyph spans from 77 down to 65.
        const float y0 = top - (g.y + img.offset.y);
        const float x1 = x0 + img.source.width, y1 = y0 - img.source.height;
        const float pw = static_cast<float>(img.page->width());
        const float ph = static_cast<float>(img.page->height());
        // Page pixels to texture coordinates: x 64 and width 16 on a page 256 wide give 0.25 to
        // 0.3125.
        const float u0 = img.source.x / pw, v0 = img.source.y / ph;
        const float u1 = (img.source.x + img.source.width) / pw;
        const float v1 = (img.source.y + img.source.height) / ph;
        const SDL_Color c = to_sdl_color(g.color);
        const SDL_Vertex a = vertex(m.apply({x0, y0}), c, {u0, v0});
        const SDL_Vertex b = vertex(m.apply({x1, y0}), c, {u1, v0});
        const SDL_Vertex d = vertex(m.apply({x1, y1}), c, {u1, v1});
        const SDL_Vertex e = vertex(m.apply({x0, y1}), c, {u0, v1});
        auto& batch = glyph_batches_[img.page];
        // Six vertices per glyph, as these batches are added without indices.
        for (const SDL_Vertex& v : {a, b, d, a, d, e}) batch.push_back(v);
    }
    list_->begin_item(reinterpret_cast<std::uintptr_t>(&text), ctx.clip);
    for (auto& [page, batch] : glyph_batches_)
        if (!batch.empty())
            list_->add_batch(page, batch);
    list_->finish_item(list_->items_of(ctx.group), ctx.whole);
    ++drawn_;
}

std::shared_ptr<Texture> SceneRenderer::capture(const Scene& scene, int width, int height,
                                                const Camera* camera) {
    if (width <= 0 || height <= 0) {
        Log::error("render: a capture needs a positive size");
        return nullptr;
    }
    auto target = renderer_->acquire_target(width, height, /*pooled=*/false);
    if (!target)
        return nullptr;
    // Both are saved before the switch, since set_target() also resets the clip.
    RenderTarget* previous = renderer_->target();
    const auto previous_clip = renderer_->clip();
    renderer_->set_target(target.get(), camera ? camera->clear_color : Color::black());
    const Screen& screen = scene.screen();
    // Each axis is scaled by itself: a 1920 x 1080 screen into 960 x 540 gives 0.5 for both, while
    // other proportions stretch the picture.
    const Affine2D view =
        Affine2D::scale({static_cast<float>(width) / static_cast<float>(screen.width),
                         static_cast<float>(height) / static_cast<float>(screen.height)});
    draw(scene, camera, view);
    // Has to happen while the target is still current. A null result is returned only after the
    // caller's target and clip are restored, in that order.
    auto picture = renderer_->read_pixels(std::nullopt, "capture");
    renderer_->set_target(previous);
    renderer_->set_clip(previous_clip);
    return picture;
}

}  // namespace pelumo
