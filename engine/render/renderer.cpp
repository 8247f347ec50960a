/*
 * Wraps an SDL renderer: it picks a driver, keeps GPU copies of textures, draws triangles and
 * offscreen targets, and reads pictures back. A frame runs from begin_frame, which resets the
 * statistics and aims at the window, through set_target, set_clip and the drawing calls to
 * present. Texture slots and targets hold a weak reference to alive_, which tells them whether
 * their SDL texture may still be destroyed. The methods share two pieces of state: the draw blend
 * mode rests at BLEND, and clip_ remembers the clip so that calls which lift it can put it back.
 */
#include "engine/render/renderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "engine/gfx/image_codec.h"

namespace pelumo {

namespace {

// The GPU copy of a Texture, kept in its renderer slot.
struct SdlTextureSlot final : Texture::RendererSlot {
    // Expires when the renderer goes. SDL_DestroyRenderer frees the renderer's textures itself, so
    // destroying one afterwards would free it twice.
    std::weak_ptr<void> owner;
    SDL_Texture* texture = nullptr;
    std::uint64_t version = 0;
    int width = 0;
    int height = 0;
    ~SdlTextureSlot() override {
        if (texture && !owner.expired())
            SDL_DestroyTexture(texture);
    }
};

// How many unused pooled targets begin_frame lets stay.
constexpr std::size_t kPoolKeep = 8;

constexpr unsigned kSyncGpuCommandsComplete = 0x9117;  // GL_SYNC_GPU_COMMANDS_COMPLETE
// One second: a stalled GPU delays present by at most this for each wait instead of blocking it
// for good.
constexpr std::uint64_t kFrameWaitNanoseconds = 1'000'000'000;

// Whether the current GL context has fence objects (GL 3.2 or ARB_sync, GLES 3).
bool gl_has_fences() {
    if (SDL_GL_ExtensionSupported("GL_ARB_sync"))
        return true;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* version = get ? get(0x1F02 /* GL_VERSION */) : nullptr;
    return version &&
           std::string_view(reinterpret_cast<const char*>(version)).starts_with("OpenGL ES 3");
}

}  // namespace

SDL_Color to_sdl_color(Color c) {
    auto channel = [](float v) {
        // Clamping comes first because a value outside 0..255 would wrap in a Uint8. Rounding is
        // to the nearest step: 0.5 gives 127.5 and so 128.
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return SDL_Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Rectangles that do not meet give a width or height of 0, never a negative one: spans 0..10 and
// 20..30 give x0 = 20, x1 = 10 and width 0.
PixelRect PixelRect::intersect(const PixelRect& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Follows the same rule as a texture slot: once the renderer is gone, SDL has already freed the
// texture.
RenderTarget::~RenderTarget() {
    if (texture_ && !owner_.expired())
        SDL_DestroyTexture(texture_);
}

// Tries the wanted drivers in order and falls back to SDL's software renderer; null means there
// was no window or not even that one started. A window made without SDL_WINDOW_OPENGL has no
// wanted drivers unless the hint names one.
std::unique_ptr<Renderer> Renderer::create(SDL_Window* window, bool vsync) {
    if (!window) {
        Log::error("render: no window to draw in");
        return nullptr;
    }
    const bool gl_window = (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0;
    const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    std::vector<std::string> wanted;
    if (gl_window)
        wanted = {"opengl", "opengles2"};
    // SDL's own render-driver hint picks the first one to try.
    if (const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER); hint && *hint) {
        // Removed before it is put in front, so that no driver is tried twice: the hint
        // "opengles2" gives the order opengles2, opengl.
        std::erase(wanted, std::string(hint));
        wanted.insert(wanted.begin(), hint);
    }
    for (const std::string& name : wanted) {
        // The software renderer is started after the loop, so reaching its name ends the search,
        // even if other drivers follow it.
        if (name == "software")
            break;
        int index = -1;
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name)
                index = i;
        }
        // SDL was built without this driver; the next name gets its turn.
        if (index < 0)
            continue;
        SDL_Renderer* r = SDL_CreateRenderer(
            window, index, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | sync);
        if (r) {
            // Which GL implementation draws (a GPU's, or Mesa's llvmpipe in software).
            using GetString = const unsigned char* (*)(unsigned);
            std::string gl;
            if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                if (const unsigned char* text = get(0x1F01 /* GL_RENDERER */))
                    gl = reinterpret_cast<const char*>(text);
            const char* threads = std::getenv("LP_NUM_THREADS");
            const bool software = gl.find("llvmpipe") != std::string::npos;
            Log::info("render: drawing with SDL's \"" + name + "\" renderer" +
                      (gl.empty() ? std::string() : " on " + gl) +
                      (software && threads ? std::string(" (") + threads + " threads)" : ""));
            return std::unique_ptr<Renderer>(new Renderer(r, window, name, true));
        }
        Log::warn("render: the \"" + name + "\" renderer did not start: " + SDL_GetError());
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        Log::error(std::string("render: no renderer starts: ") + SDL_GetError());
        return nullptr;
    }
    const bool asked = !wanted.empty() && wanted.front() == "software";
    Log::warn(std::string("render: drawing with SDL's \"software\" renderer") +
              (asked ? " as asked" : " (no OpenGL or GLES renderer)"));
    return std::unique_ptr<Renderer>(new Renderer(r, window, "software", false));
}

Renderer::Renderer(SDL_Renderer* renderer, SDL_Window* window, std::string driver, bool accelerated)
    : renderer_(renderer), window_(window), driver_(std::move(driver)), accelerated_(accelerated) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // The context check must come before gl_has_fences, which calls into GL. Without fences,
    // present simply does not wait.
    if (accelerated_ && SDL_GL_GetCurrentContext() && gl_has_fences()) {
        gl_.fence = reinterpret_cast<GlFunctions::FenceSync>(SDL_GL_GetProcAddress("glFenceSync"));
        gl_.wait = reinterpret_cast<GlFunctions::ClientWaitSync>(
            SDL_GL_GetProcAddress("glClientWaitSync"));
        gl_.remove =
            reinterpret_cast<GlFunctions::DeleteSync>(SDL_GL_GetProcAddress("glDeleteSync"));
        // All three functions or none: present and the destructor test only the fence side and
        // then call the other two unchecked.
        if (!gl_.wait || !gl_.remove)
            gl_.fence = nullptr;
    }
    // For offscreen pictures, whose colours are already multiplied by alpha. White at half alpha
    // drawn on a transparent target is stored as 0.5 with alpha 0.5; plain blending would multiply
    // again and add 0.25, while this mode adds the stored 0.5.
    premultiplied_ = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

Renderer::~Renderer() {
    // The order matters: the fence and the pooled targets are released while the SDL renderer
    // still exists, and alive_ ends before SDL frees the remaining textures.
    if (gl_.last_frame)
        gl_.remove(gl_.last_frame);
    pool_.clear();
    alive_.reset();  // slots and targets left in textures no longer free their SDL copies
    SDL_DestroyRenderer(renderer_);
}

int Renderer::output_width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::output_height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

// Statistics count from here, so read the last frame's before this call. The clip is dropped along
// with the old target.
void Renderer::begin_frame(std::optional<Color> clear) {
    stats_ = {};
    set_target(nullptr, clear);
    // Free targets beyond a few are let go.
    std::size_t free_kept = 0;
    std::erase_if(pool_, [&](const std::shared_ptr<RenderTarget>& t) {
        // A use count of 1 means only the pool holds the target. Only such targets are counted, so
        // with ten free the first eight stay and two go, while targets in use stay whatever their
        // number.
        return t.use_count() == 1 && ++free_kept > kPoolKeep;
    });
}

void Renderer::present() {
    if (gl_.fence) {
        // At most one frame in flight: each frame is fenced as it is presented and the frame
        // before it waited for (long done, as a rule). Left alone, a software GL presenting
        // into a pbuffer does not even flush: frames pile up in its queue, drawn late in one go,
        // and their memory stays with the heap. The fence goes in with the frame's own drawing,
        // so it costs no flush of its own.
        if (gl_.last_frame) {
            // The result is not looked at: after a timeout the frame is presented all the same.
            gl_.wait(gl_.last_frame, 0, kFrameWaitNanoseconds);
            gl_.remove(gl_.last_frame);
        }
        // SDL queues its drawing; without this flush the fence would enter the GL stream ahead of
        // the frame it is meant to mark.
        SDL_RenderFlush(renderer_);
        gl_.last_frame = gl_.fence(kSyncGpuCommandsComplete, 0);
    }
    SDL_RenderPresent(renderer_);
}

void Renderer::finish() {
    // Reading one pixel waits for the drawing before it.
    std::uint32_t pixel = 0;
    SDL_Rect r{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
}

// Returns the GPU copy of a texture, made or brought up to date as needed, or null when there is
// none. A texture has one slot, so if two renderers draw it in turn, each replaces the other's
// copy and uploads the picture again.
SDL_Texture* Renderer::texture_for(const Texture& texture) {
    auto& slot_ptr = texture.renderer_slot();
    auto* slot = dynamic_cast<SdlTextureSlot*>(slot_ptr.get());
    const bool ours = slot && !slot->owner.expired() && slot->owner.lock() == alive_;
    // SDL textures have a fixed size, so a resized picture needs a new one. A failed creation also
    // leaves its slot behind, so it is not tried or logged again until the size or the renderer
    // changes.
    if (!ours || slot->width != texture.width() || slot->height != texture.height()) {
        auto fresh = std::make_shared<SdlTextureSlot>();
        fresh->owner = alive_;
        fresh->width = texture.width();
        fresh->height = texture.height();
        if (texture.width() > 0 && texture.height() > 0)
            fresh->texture =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  texture.width(), texture.height());
        if (fresh->texture) {
            SDL_SetTextureBlendMode(fresh->texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(fresh->texture, SDL_ScaleModeLinear);
        } else if (texture.width() > 0) {
            Log::error("render: texture \"" + texture.name() +
                       "\" does not upload: " + SDL_GetError());
        }
        // Taken before the move below, which leaves the object where it is but empties fresh.
        slot = fresh.get();
        slot_ptr = std::move(fresh);
    }
    if (slot->texture && slot->version != texture.version()) {
        // Only the blocks written since this copy was made, else the whole picture.
        texture.changes_since(
            slot->version, [&](const Texture::Block* part, const std::uint8_t* first, int pitch) {
                // A null part stands for the whole picture; the rectangle is then needed only for
                // the byte count.
                const SDL_Rect r = part ? SDL_Rect{part->x, part->y, part->w, part->h}
                                        : SDL_Rect{0, 0, texture.width(), texture.height()};
                SDL_UpdateTexture(slot->texture, part ? &r : nullptr, first, pitch);
                stats_.upload_bytes += static_cast<std::uint64_t>(r.w) * r.h * 4u;
            });
        // Recorded once the upload is done, so drawing the same version again sends nothing.
        slot->version = texture.version();
        texture.clear_written();
        // A picture that can make its pixels again lives on in the GPU copy; its CPU copy comes
        // back if ever asked for.
        texture.release_pixels();
        ++stats_.uploads;
    }
    return slot->texture;
}

// Draws into the current target under the current clip. Nothing happens without vertices or when
// the texture has no GPU copy.
void Renderer::draw_triangles(const Texture* texture, std::span<const SDL_Vertex> vertices,
                              std::span<const int> indices) {
    if (vertices.empty())
        return;
    SDL_Texture* t = texture ? texture_for(*texture) : nullptr;
    if (texture && !t)
        return;
    // What is drawn opaque (an opaque texture or plain colour at full alpha) replaces what lies
    // below: blending it would give the same pixels at a higher cost.
    const bool opaque = (!texture || texture->opaque()) &&
                        std::all_of(vertices.begin(), vertices.end(),
                                    [](const SDL_Vertex& v) { return v.color.a == 255; });
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    // SDL takes the blend mode from the texture, or from the renderer for plain colour. It is set
    // on every draw because one texture can be drawn both ways: an opaque one with a vertex alpha
    // of 128 must blend.
    if (t)
        SDL_SetTextureBlendMode(t, mode);
    else if (opaque)
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_RenderGeometry(renderer_, t, vertices.data(), static_cast<int>(vertices.size()),
                       indices.empty() ? nullptr : indices.data(),
                       static_cast<int>(indices.size()));
    // Other drawing, such as fill_rect, counts on finding BLEND here.
    if (!t && opaque)
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    ++stats_.draw_calls;
    if (opaque)
        ++stats_.opaque_draws;
}

void Renderer::draw_target(const RenderTarget& target, std::span<const SDL_Vertex> vertices,
                           std::span<const int> indices) {
    // Not every driver accepts a composed blend mode; SDL reports that here, and ordinary blending
    // takes its place.
    if (SDL_SetTextureBlendMode(target.handle(), premultiplied_) != 0)
        SDL_SetTextureBlendMode(target.handle(), SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(
        renderer_, target.handle(), vertices.data(), static_cast<int>(vertices.size()),
        indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size()));
    ++stats_.draw_calls;
}

void Renderer::fill_rect(const PixelRect& rect, Color color) {
    const SDL_Color c = to_sdl_color(color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRect(renderer_, &r);
    ++stats_.draw_calls;
}

// Replaces the pixels, alpha included, whatever the clip: with blending on, a transparent colour
// would leave the old picture standing. Blend mode and clip are put back afterwards.
void Renderer::clear_rect(const PixelRect& rect, Color color) {
    const SDL_Color c = to_sdl_color(color);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    apply_clip();
    ++stats_.draw_calls;
}

// Overwrites the whole current target, ignoring the clip. SDL stretches the source to fit, so the
// copy is pixel for pixel only when both have the same size.
void Renderer::copy_target(const RenderTarget& target) {
    SDL_SetTextureBlendMode(target.handle(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target.handle(), SDL_ScaleModeNearest);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target.handle(), nullptr, nullptr);
    apply_clip();
    ++stats_.draw_calls;
}

void Renderer::copy_target(const RenderTarget& target, std::span<const PixelRect> rects) {
    SDL_SetTextureBlendMode(target.handle(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target.handle(), SDL_ScaleModeNearest);
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (const PixelRect& r : rects) {
        if (r.empty())
            continue;
        const SDL_Rect sr{r.x, r.y, r.w, r.h};
        // Source and destination are the same rectangle, so pixels keep their place; both pictures
        // must share one coordinate system.
        SDL_RenderCopy(renderer_, target.handle(), &sr, &sr);
        ++stats_.draw_calls;
    }
    apply_clip();
}

bool Renderer::draws_offscreen() const {
    return SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
}

void Renderer::set_clip(std::optional<PixelRect> clip) {
    clip_ = clip;
    apply_clip();
}

// Passes clip_ on to SDL. No clip turns clipping off, whereas an empty one stays a clip, with
// negative sizes raised to 0.
void Renderer::apply_clip() {
    if (clip_) {
        SDL_Rect r{clip_->x, clip_->y, std::max(clip_->w, 0), std::max(clip_->h, 0)};
        SDL_RenderSetClipRect(renderer_, &r);
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
}

// A pooled target is reused only at exactly the same size and while nobody outside the pool holds
// it, so a caller keeps it by holding the pointer. A reused one still shows its old picture: clear
// it in set_target. Returns null when SDL cannot create the texture.
std::shared_ptr<RenderTarget> Renderer::acquire_target(int width, int height, bool pooled) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (pooled)
        for (auto& t : pool_)
            if (t.use_count() == 1 && t->width() == width && t->height() == height)
                return t;
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                         SDL_TEXTUREACCESS_TARGET, width, height);
    if (!tex) {
        Log::error(std::string("render: no offscreen target: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    std::shared_ptr<RenderTarget> t(new RenderTarget(tex, width, height, alive_));
    if (pooled)
        pool_.push_back(t);
    ++stats_.targets;
    return t;
}

// Null means the window. Only the raw pointer is kept, so the target must live until another is
// set. The clip is dropped because its pixels belonged to the old target; set a new one after this
// call.
void Renderer::set_target(RenderTarget* target, std::optional<Color> clear) {
    target_ = target;
    SDL_SetRenderTarget(renderer_, target ? target->handle() : nullptr);
    clip_.reset();
    apply_clip();
    if (clear) {
        const SDL_Color c = to_sdl_color(*clear);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderClear(renderer_);
    }
}

int Renderer::target_width() const {
    return target_ ? target_->width() : output_width();
}
int Renderer::target_height() const {
    return target_ ? target_->height() : output_height();
}

// Reads from the current target and cuts the rectangle to it, so the result can be smaller than
// asked for: 200 pixels from x = 700 in a picture 800 wide give 100. Returns null when nothing is
// left or SDL cannot read.
std::shared_ptr<Texture> Renderer::read_pixels(std::optional<PixelRect> rect, std::string name) {
    const PixelRect full{0, 0, target_width(), target_height()};
    const PixelRect r = rect ? rect->intersect(full) : full;
    if (r.empty()) {
        Log::error("render: nothing to read back: the rectangle lies outside the picture");
        return nullptr;
    }
    const std::size_t count = static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
    std::vector<std::uint8_t> pixels(count * 4u);
    SDL_Rect sr{r.x, r.y, r.w, r.h};
    // Clipping must not limit what is read.
    SDL_RenderSetClipRect(renderer_, nullptr);
    const int rc =
        SDL_RenderReadPixels(renderer_, &sr, SDL_PIXELFORMAT_RGBA32, pixels.data(), r.w * 4);
    // Before the error check, so that the clip is back on both paths.
    apply_clip();
    if (rc != 0) {
        Log::error(std::string("render: the picture cannot be read back: ") + SDL_GetError());
        return nullptr;
    }
    // Opaque: what is drawn over black.
    for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
    return Texture::create(r.w, r.h, std::move(pixels), std::move(name));
}

// Saves the current target, so for the window call it before present, after which SDL no longer
// guarantees the back buffer's contents.
bool Renderer::save_png(const std::string& path) {
    auto picture = read_pixels(std::nullopt, path);
    if (!picture)
        return false;
    std::string why;
    if (!write_png(path, picture->width(), picture->height(), picture->pixels(), why)) {
        Log::error("render: screenshot \"" + path + "\" not written: " + why);
        return false;
    }
    return true;
}

}  // namespace pelumo
