#include "engine/gfx/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/log.h"

namespace pelumo {

namespace {
// One sequence for every texture's versions, so a texture that takes the place (and address) of
// a freed one never looks like its predecessor to a renderer comparing versions.
std::atomic<std::uint64_t> g_next_version{1};
std::uint64_t next_version() {
    return g_next_version.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

std::shared_ptr<Texture> Texture::create(int width, int height, std::vector<std::uint8_t> rgba,
                                         std::string name) {
    std::shared_ptr<Texture> t(new Texture());
    t->name_ = std::move(name);
    t->set_pixels(width, height, std::move(rgba));
    return t;
}

std::shared_ptr<Texture> Texture::solid(int width, int height, Color color, std::string name) {
    const std::uint32_t v = color.to_rgba8();
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<std::uint8_t>(v >> 24);
        px[i + 1] = static_cast<std::uint8_t>(v >> 16);
        px[i + 2] = static_cast<std::uint8_t>(v >> 8);
        px[i + 3] = static_cast<std::uint8_t>(v);
    }
    return create(width, height, std::move(px), std::move(name));
}

namespace {

// Straight RGBA8 rows of a PNG or JPEG; false with `why` when they do not decode.
bool decode_rgba(std::span<const std::byte> bytes, std::vector<std::uint8_t>& px, int& w, int& h,
                 std::string& why) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        why = IMG_GetError();
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        why = SDL_GetError();
        return false;
    }
    w = rgba->w;
    h = rgba->h;
    px.resize(static_cast<std::size_t>(w) * h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        std::memcpy(px.data() + static_cast<std::size_t>(y) * w * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace

const std::vector<std::uint8_t>& Texture::pixels() const {
    if (pixels_.empty() && encoded_ && width_ > 0 && height_ > 0) {
        int w = 0, h = 0;
        std::string why;
        if (!decode_rgba(*encoded_, pixels_, w, h, why) || w != width_ || h != height_) {
            Log::error("picture does not decode again: " + name_ + " (" + why + ")");
            pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
        }
    }
    return pixels_;
}

void Texture::release_pixels() const {
    if (encoded_ && written_.w == 0) {
        pixels_.clear();
        pixels_.shrink_to_fit();
    }
}

std::shared_ptr<Texture> Texture::decode(std::span<const std::byte> bytes, std::string name) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    std::string why;
    if (!decode_rgba(bytes, px, w, h, why)) {
        Log::error("picture does not decode: " + name + " (" + why + ")");
        return nullptr;
    }
    auto t = create(w, h, std::move(px), std::move(name));
    t->encoded_ = std::make_shared<const std::vector<std::byte>>(bytes.begin(), bytes.end());
    return t;
}

void Texture::set_pixels(int width, int height, std::vector<std::uint8_t> rgba) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    pixels_ = std::move(rgba);
    encoded_.reset();
    version_ = next_version();
    shown_version_ = version_;
    written_ = {};
    blocks_since_ = version_;
}

void Texture::write_block(int x, int y, int w, int h, const std::uint8_t* rgba, int pitch,
                          bool unused_area) {
    pixels();  // a released picture comes back before it is written into
    encoded_.reset();
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
    if (x1 <= x0 || y1 <= y0)
        return;
    for (int row = y0; row < y1; ++row)
        std::memcpy(
            pixels_.data() + (static_cast<std::size_t>(row) * width_ + x0) * 4,
            rgba + static_cast<std::size_t>(row - y) * pitch + static_cast<std::size_t>(x0 - x) * 4,
            static_cast<std::size_t>(x1 - x0) * 4);
    if (written_.w == 0) {
        written_ = {x0, y0, x1 - x0, y1 - y0};
    } else {
        const int wx0 = std::min(written_.x, x0), wy0 = std::min(written_.y, y0);
        const int wx1 = std::max(written_.x + written_.w, x1);
        const int wy1 = std::max(written_.y + written_.h, y1);
        written_ = {wx0, wy0, wx1 - wx0, wy1 - wy0};
    }
    version_ = next_version();
    if (!unused_area)
        shown_version_ = version_;
}

Color Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return Color::clear();
    const auto& pixels_ = pixels();
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f,
            pixels_[i + 3] / 255.0f};
}

std::shared_ptr<Sprite> Sprite::whole(std::shared_ptr<Texture> texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = name.empty() && texture ? texture->name() : std::move(name);
    if (texture) {
        s->rect = {0, 0, static_cast<float>(texture->width()),
                   static_cast<float>(texture->height())};
    }
    s->texture = std::move(texture);
    return s;
}

SpriteAtlas::SpriteAtlas(std::string name, std::vector<std::shared_ptr<Sprite>> sprites)
    : name_(std::move(name)) {
    for (auto& s : sprites) {
        if (s)
            sprites_[s->name] = std::move(s);
    }
}

std::shared_ptr<Sprite> SpriteAtlas::get_sprite(const std::string& sprite_name) const {
    auto it = sprites_.find(sprite_name);
    return it == sprites_.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::sprite_names() const {
    std::vector<std::string> names;
    for (const auto& [n, _] : sprites_) names.push_back(n);
    return names;
}

}  // namespace pelumo
