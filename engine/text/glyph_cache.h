// Pictures of glyphs, rasterised by SDL2_ttf on first use and packed into atlas pages (white,
// coverage in alpha, so a vertex colour tints them). The cache is bounded in bytes: when a new
// glyph needs a page beyond the bound, the least recently used page is emptied and reused. Pages
// used since the last next_frame() are never emptied, so every glyph handed out during a frame
// stays drawable until the frame ends; when every page is in use the cache grows past its bound
// and warns. A page keeps only its glyphs' coverage (a byte a pixel, for the glyphs placed on
// it); its texture holds no CPU copy of the page: new glyphs go to the renderer as blocks, and a
// renderer that needs the whole page (a new one) gets it drawn again from the coverage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/gfx/texture.h"

namespace pelumo {

class Font;

struct GlyphImage {
    Texture* page = nullptr;  // null for a glyph that draws nothing (a space)
    Rect source;              // pixels in the page
    Vec2 offset;              // top-left corner relative to the pen position and the line top
};

class GlyphCache {
public:
    static constexpr std::size_t kDefaultMaxBytes = 32u << 20;
    static constexpr int kDefaultPageSize = 1024;

    explicit GlyphCache(std::size_t max_bytes = kDefaultMaxBytes, int page_size = kDefaultPageSize);
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The picture of `c` in `font`; `missing` asks for the placeholder box. Valid until the
    // next next_frame() call at least.
    const GlyphImage& get(const Font& font, char32_t c, bool missing);
    // Writes glyphs added since the last call into their page textures, each as a block (a
    // renderer then uploads only the rectangle they cover); call once a frame, before drawing
    // with pages handed out.
    void flush();
    // Starts a new frame of use: pages untouched since are candidates for reuse.
    void next_frame() { ++frame_; }
    void set_max_bytes(std::size_t bytes) { max_bytes_ = bytes; }
    std::size_t max_bytes() const { return max_bytes_; }
    std::size_t bytes() const;
    std::size_t page_count() const { return pages_.size(); }
    std::size_t glyph_count() const { return glyphs_.size(); }
    std::uint64_t pages_reused() const { return pages_reused_; }
    int page_size() const { return page_size_; }

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;
    };
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> alpha;
        Vec2 offset;
    };
    struct Placed {
        int x = 0;
        int y = 0;
        Bitmap bitmap;
    };
    // What a page shows, shared with its texture (which draws the page from it when asked).
    struct Coverage {
        int size = 0;
        std::vector<Placed> glyphs;
        void draw(std::vector<std::uint8_t>& rgba) const;
    };
    struct Page {
        std::shared_ptr<Coverage> coverage;
        std::shared_ptr<Texture> texture;
        std::vector<Shelf> shelves;
        int next_y = 0;
        std::uint64_t last_used = 0;
        // How many of coverage->glyphs are written into the texture, and whether the page was
        // emptied since the last flush().
        std::size_t flushed = 0;
        bool cleared = false;
        std::vector<std::uint64_t> keys;  // glyphs stored on this page
    };
    static std::uint64_t key(std::uint32_t font_id, char32_t c, bool missing);
    Bitmap rasterise(const Font& font, char32_t c, bool missing) const;
    bool place(Page& page, int w, int h, int& x, int& y) const;
    Page* page_for(int w, int h, int& x, int& y);
    void clear_page(Page& page);

    std::size_t max_bytes_;
    int page_size_;
    std::vector<std::unique_ptr<Page>> pages_;
    struct Entry {
        GlyphImage image;
        Page* page = nullptr;
    };
    std::unordered_map<std::uint64_t, Entry> glyphs_;
    std::uint64_t frame_ = 1;
    std::uint64_t pages_reused_ = 0;
    bool warned_over_budget_ = false;
};

}  // namespace pelumo
