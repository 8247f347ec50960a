// Drawing on SDL2's renderer API: OpenGL or GLES where there is a driver for it (in a window, or
// headless on the offscreen video driver through EGL), SDL's software renderer as the fallback.
// Everything is drawn as coloured, optionally textured triangles in the pixels of the current
// target (the window, or an offscreen target). Textures are uploaded through their renderer slot
// and uploaded again when their version changes. Clip rectangles and offscreen targets nest.
#pragma once

#include <SDL2/SDL_render.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/gfx/texture.h"

namespace pelumo {

// An axis-aligned rectangle in target pixels (x, y top-left).
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    PixelRect intersect(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

class Renderer;

// A colour as SDL's 8-bit RGBA (clamped, rounded).
SDL_Color to_sdl_color(Color c);

// An offscreen picture to draw into; its contents have premultiplied alpha after drawing.
class RenderTarget {
public:
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Texture* handle() const { return texture_; }

private:
    friend class Renderer;
    RenderTarget(SDL_Texture* texture, int w, int h, std::weak_ptr<void> owner)
        : texture_(texture), width_(w), height_(h), owner_(std::move(owner)) {}
    SDL_Texture* texture_;
    int width_;
    int height_;
    std::weak_ptr<void> owner_;
};

class Renderer {
public:
    // Tries the accelerated drivers in order (SDL_RENDER_DRIVER first when set, then "opengl",
    // "opengles2"), then "software"; logs the
    // driver it got. Null (with an error line) when none works.
    static std::unique_ptr<Renderer> create(SDL_Window* window, bool vsync = false);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    const std::string& driver_name() const { return driver_; }
    bool accelerated() const { return accelerated_; }
    SDL_Renderer* handle() const { return renderer_; }
    // Size of the window's drawable area in pixels.
    int output_width() const;
    int output_height() const;

    // --- frame
    // Draws into the window from now on and clears it (without a colour: keeps what it holds).
    void begin_frame(std::optional<Color> clear);
    void present();
    // Waits until everything drawn so far is done (for measurements).
    void finish();

    // --- drawing, in the current target's pixels
    // `texture` null draws plain colour. `indices` may be empty (then every three vertices are
    // one triangle). Colours are straight alpha; a target's contents are premultiplied and
    // blended as such. An opaque texture (Texture::opaque()) or plain colour whose vertices
    // all have full alpha is drawn without blending.
    void draw_triangles(const Texture* texture, std::span<const SDL_Vertex> vertices,
                        std::span<const int> indices = {});
    void draw_target(const RenderTarget& target, std::span<const SDL_Vertex> vertices,
                     std::span<const int> indices = {});
    void fill_rect(const PixelRect& rect, Color color);
    // Sets every pixel of `rect` to `color` (no blending), whatever the clip.
    void clear_rect(const PixelRect& rect, Color color);
    // Copies `target` 1:1 over the whole current target (no blending; the target is sampled
    // nearest from now on).
    void copy_target(const RenderTarget& target);
    // Copies only `rects` of `target` 1:1 onto the same pixels of the current target.
    void copy_target(const RenderTarget& target, std::span<const PixelRect> rects);

    // --- clipping (in the current target's pixels); the clip is reset on target changes
    void set_clip(std::optional<PixelRect> clip);
    std::optional<PixelRect> clip() const { return clip_; }

    // --- offscreen targets
    // Whether the driver draws into offscreen targets at all.
    bool draws_offscreen() const;
    // A target of that size; null when the driver cannot draw offscreen. Pooled targets are
    // reused once released (a few are kept); others are destroyed when released.
    std::shared_ptr<RenderTarget> acquire_target(int width, int height, bool pooled = true);
    // Draws into `target` (null: the window) until the next call; clears it when asked.
    void set_target(RenderTarget* target, std::optional<Color> clear = std::nullopt);
    RenderTarget* target() const { return target_; }
    int target_width() const;
    int target_height() const;

    // --- reading back
    // The pixels of `rect` (the whole current target without one) as a new opaque texture (what
    // is drawn over black); null with an error line when the driver cannot read them.
    std::shared_ptr<Texture> read_pixels(std::optional<PixelRect> rect = std::nullopt,
                                         std::string name = {});
    // A PNG of what the current target shows.
    bool save_png(const std::string& path);

    // Counters for the current frame (since begin_frame).
    struct Stats {
        std::uint64_t draw_calls = 0;
        std::uint64_t opaque_draws = 0;  // of draw_triangles' calls, those drawn unblended
        std::uint64_t uploads = 0;
        std::uint64_t upload_bytes = 0;
        std::uint64_t targets = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    Renderer(SDL_Renderer* renderer, SDL_Window* window, std::string driver, bool accelerated);
    SDL_Texture* texture_for(const Texture& texture);
    void apply_clip();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Window* window_ = nullptr;
    std::string driver_;
    bool accelerated_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // slots and targets watch it
    RenderTarget* target_ = nullptr;
    std::optional<PixelRect> clip_;
    SDL_BlendMode premultiplied_ = SDL_BLENDMODE_BLEND;
    // GL calls beside SDL's (an OpenGL or GLES renderer whose GL offers them).
    struct GlFunctions {
        using FenceSync = void* (*)(unsigned condition, unsigned flags);
        using ClientWaitSync = unsigned (*)(void* sync, unsigned flags, std::uint64_t timeout);
        using DeleteSync = void (*)(void* sync);
        FenceSync fence = nullptr;
        ClientWaitSync wait = nullptr;
        DeleteSync remove = nullptr;
        void* last_frame = nullptr;  // the fence after the frame presented last
    } gl_;
    // Every target made; one is free while only the pool holds it.
    std::vector<std::shared_ptr<RenderTarget>> pool_;
    Stats stats_;
};

}  // namespace pelumo
