/*
 * Turns a font's code point into a rectangle on a shared atlas page. get() answers from the map or
 * rasterises the glyph, has page_for() find room for it, and records its coverage on the page; the
 * texture sees the new pixels at flush(). The frame counter drives eviction: get() stamps a page
 * with the current frame, and page_for() empties only pages with an older stamp. Callers therefore
 * get their glyphs, then flush, then draw, and call next_frame() once those pictures are no longer
 * needed.
 */
#include "engine/text/glyph_cache.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/text/font_library.h"

namespace pelumo {

namespace {
constexpr int kPadding = 1;
}

GlyphCache::GlyphCache(std::size_t max_bytes, int page_size)
    : max_bytes_(max_bytes), page_size_(std::max(page_size, 64)) {}

GlyphCache::~GlyphCache() = default;

// The font id fills the high 32 bits, the placeholder flag is bit 31 and the code point lies below
// it. For font 1 and U+0041 the key is 0x100000041, or 0x180000041 for the placeholder, so the two
// pictures never share an entry.
std::uint64_t GlyphCache::key(std::uint32_t font_id, char32_t c, bool missing) {
    return (static_cast<std::uint64_t>(font_id) << 32) | (missing ? 0x80000000u : 0u) |
           static_cast<std::uint64_t>(c & 0x7FFFFFFFu);
}

// Counts full RGBA pages however few glyphs they hold, and leaves out the coverage bitmaps. A page
// of 1024 pixels a side counts as 4 MiB, so the default bound of 32 MiB allows eight.
std::size_t GlyphCache::bytes() const {
    return pages_.size() * static_cast<std::size_t>(page_size_) *
           static_cast<std::size_t>(page_size_) * 4u;
}

GlyphCache::Bitmap GlyphCache::rasterise(const Font& font, char32_t c, bool missing) const {
    Bitmap bm;
    if (missing) {
        // A hollow box standing on the baseline.
        const float size = static_cast<float>(font.size());
        bm.width = std::max(3, static_cast<int>(std::lround(size * 0.5f)));
        bm.height = std::max(3, static_cast<int>(std::lround(font.ascent() * 0.8f)));
        // The stroke is a sixteenth of the font size but at least one pixel: 1 at size 16, 3 at
        // size 48.
        const int t = std::max(1, font.size() / 16);
        bm.alpha.assign(static_cast<std::size_t>(bm.width * bm.height), 0);
        for (int y = 0; y < bm.height; ++y)
            for (int x = 0; x < bm.width; ++x)
                if (x < t || y < t || x >= bm.width - t || y >= bm.height - t)
                    bm.alpha[static_cast<std::size_t>(y * bm.width + x)] = 255;
        bm.offset = {size * 0.05f, font.ascent() - static_cast<float>(bm.height)};
        return bm;
    }
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(font.handle(), static_cast<Uint32>(c),
                                                 SDL_Color{255, 255, 255, 255});
    if (!raw)
        return bm;
    SDL_Surface* surface = raw;
    // In ARGB8888 the alpha is the top byte of each 32-bit pixel, which is what alpha_at() shifts
    // out.
    if (raw->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        if (!surface)
            return bm;
    }
    // Trim to the covered pixels.
    int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
    const auto* base = static_cast<const std::uint8_t*>(surface->pixels);
    auto alpha_at = [&](int x, int y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(base + y * surface->pitch);
        return static_cast<std::uint8_t>(row[x] >> 24);
    };
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            if (alpha_at(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // x1 is still -1 when no pixel is covered, as for a space. The bitmap then keeps its zero
    // size, and get() stores an entry without a page.
    if (x1 >= x0) {
        bm.width = x1 - x0 + 1;
        bm.height = y1 - y0 + 1;
        bm.alpha.resize(static_cast<std::size_t>(bm.width * bm.height));
        for (int y = 0; y < bm.height; ++y)
            for (int x = 0; x < bm.width; ++x)
                bm.alpha[static_cast<std::size_t>(y * bm.width + x)] = alpha_at(x0 + x, y0 + y);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        TTF_GlyphMetrics32(font.handle(), static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy,
                           &advance);
        // Trimming removed x0 columns and y0 rows, so the offset adds them back. A glyph reaching
        // left of the pen also moves by its negative minx: x0 = 0 with minx = -2 gives -2, while a
        // positive minx adds nothing.
        bm.offset = {static_cast<float>(x0 + std::min(0, minx)), static_cast<float>(y0)};
    }
    SDL_FreeSurface(surface);
    return bm;
}

bool GlyphCache::place(Page& page, int w, int h, int& x, int& y) const {
    // One empty pixel to the right and below keeps texture filtering from picking up the
    // neighbouring glyph.
    const int pw = w + kPadding, ph = h + kPadding;
    for (auto& shelf : page.shelves) {
        // A shelf takes glyphs no taller than it and not much shorter (keeps rows dense).
        if (ph <= shelf.height && ph * 10 >= shelf.height * 7 && shelf.x + pw <= page_size_) {
            x = shelf.x;
            y = shelf.y;
            shelf.x += pw;
            return true;
        }
    }
    if (page.next_y + ph > page_size_ || pw > page_size_)
        return false;
    page.shelves.push_back(Shelf{page.next_y, ph, pw});
    x = 0;
    y = page.next_y;
    page.next_y += ph;
    return true;
}

void GlyphCache::clear_page(Page& page) {
    // The map entries go together with the page's space; a key left behind would return a
    // rectangle that another glyph may soon occupy. References from get() to these entries end
    // here.
    for (std::uint64_t k : page.keys) glyphs_.erase(k);
    page.keys.clear();
    page.shelves.clear();
    page.next_y = 0;
    page.coverage->glyphs.clear();
    page.flushed = 0;
    page.cleared = true;
}

// Rebuilds the page from nothing but the placed glyphs. Their rectangles do not overlap, so the
// order of drawing does not matter.
void GlyphCache::Coverage::draw(std::vector<std::uint8_t>& rgba) const {
    // White everywhere, coverage zero: filtering at glyph edges never pulls in a dark colour.
    rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4u, 255);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    for (const Placed& g : glyphs)
        for (int y = 0; y < g.bitmap.height; ++y)
            for (int x = 0; x < g.bitmap.width; ++x)
                rgba[(static_cast<std::size_t>(g.y + y) * static_cast<std::size_t>(size) +
                      static_cast<std::size_t>(g.x + x)) *
                         4u +
                     3u] = g.bitmap.alpha[static_cast<std::size_t>(y * g.bitmap.width + x)];
}

GlyphCache::Page* GlyphCache::page_for(int w, int h, int& x, int& y) {
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        if (place(**it, w, h, x, y))
            return it->get();
    const std::size_t page_bytes =
        static_cast<std::size_t>(page_size_) * static_cast<std::size_t>(page_size_) * 4u;
    // The first page is made even if it alone exceeds the bound. With the default sizes the eighth
    // page just fits (28 + 4 MiB), and the ninth request looks for a page to empty instead.
    if (!pages_.empty() && bytes() + page_bytes > max_bytes_) {
        Page* oldest = nullptr;
        for (auto& p : pages_)
            if (p->last_used < frame_ && (!oldest || p->last_used < oldest->last_used))
                oldest = p.get();
        if (oldest) {
            clear_page(*oldest);
            ++pages_reused_;
            if (place(*oldest, w, h, x, y))
                return oldest;
        } else if (!warned_over_budget_) {
            warned_over_budget_ = true;
            Log::warn("text: glyph cache grows past its bound of " + std::to_string(max_bytes_) +
                      " bytes: every page is in use this frame");
        }
    }
    auto page = std::make_unique<Page>();
    page->coverage = std::make_shared<Coverage>();
    page->coverage->size = page_size_;
    page->texture = Texture::create_restorable(
        page_size_, page_size_,
        [coverage = page->coverage](std::vector<std::uint8_t>& rgba, std::string&) {
            coverage->draw(rgba);
            return true;
        },
        "glyphs");
    pages_.push_back(std::move(page));
    Page* p = pages_.back().get();
    // On a fresh page this fails only when the glyph plus its padding exceeds the page: at 1024
    // pixels the largest side that fits is 1023.
    if (!place(*p, w, h, x, y))
        return nullptr;
    return p;
}

const GlyphImage& GlyphCache::get(const Font& font, char32_t c, bool missing) {
    const std::uint64_t k = key(font.id(), c, missing);
    if (auto it = glyphs_.find(k); it != glyphs_.end()) {
        // A hit renews the page's stamp too, which protects the page for the rest of this frame
        // even if the glyph was rasterised long ago.
        if (it->second.page)
            it->second.page->last_used = frame_;
        return it->second.image;
    }
    Bitmap bm = rasterise(font, c, missing);
    Entry entry;
    if (bm.width > 0 && bm.height > 0) {
        int x = 0, y = 0;
        Page* page = page_for(bm.width, bm.height, x, y);
        if (page) {
            // The bitmap moves into the coverage list, so the size and offset are read from the
            // stored copy below.
            page->coverage->glyphs.push_back(Placed{x, y, std::move(bm)});
            page->last_used = frame_;
            page->keys.push_back(k);
            entry.page = page;
            entry.image.page = page->texture.get();
            const Bitmap& placed = page->coverage->glyphs.back().bitmap;
            entry.image.source =
                Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(placed.width),
                     static_cast<float>(placed.height)};
            entry.image.offset = placed.offset;
        } else {
            Log::warn("text: glyph too large for the glyph cache (" + std::to_string(bm.width) +
                      " x " + std::to_string(bm.height) + " pixels)");
        }
    }
    // Glyphs without a picture are stored as well, so a space or an oversized glyph is not
    // rasterised at each request. The map keeps references to its elements valid when it grows, so
    // the result lasts until its entry is erased.
    return glyphs_.emplace(k, entry).first->second.image;
}

void GlyphCache::flush() {
    std::vector<std::uint8_t> block;
    for (auto& p : pages_) {
        auto& glyphs = p->coverage->glyphs;
        if (p->cleared) {
            // Emptied and filled again: the whole page is drawn again from its coverage.
            p->texture->invalidate();
            p->flushed = glyphs.size();
            p->cleared = false;
            continue;
        }
        // Each new glyph goes into the page as its own block, in space no glyph drawn before
        // used; the renderer uploads the blocks, not the page.
        for (; p->flushed < glyphs.size(); ++p->flushed) {
            const Placed& g = glyphs[p->flushed];
            block.assign(static_cast<std::size_t>(g.bitmap.width) *
                             static_cast<std::size_t>(g.bitmap.height) * 4u,
                         255);
            for (std::size_t i = 0; i < g.bitmap.alpha.size(); ++i)
                block[i * 4 + 3] = g.bitmap.alpha[i];
            p->texture->write_block(g.x, g.y, g.bitmap.width, g.bitmap.height, block.data(),
                                    g.bitmap.width * 4, /*unused_area=*/true);
        }
    }
}

}  // namespace pelumo
