// Fonts by file and size on SDL2_ttf. The library opens each font file once and keeps it open;
// a `Font` is one size of it (the open file is sized to it whenever it is used), answers metrics
// (cached per code point) and is what glyph pictures are keyed by.
// The default font is Noto Sans CJK (its Simplified Chinese face) at a path that the app sets
// from its built-in content; until then the system's copy is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/text/glyph_cache.h"

typedef struct _TTF_Font TTF_Font;

namespace pelumo {

// One open font file (a face of it), shared by every size; SDL_ttf is told the size per use.
struct FontFace {
    explicit FontFace(TTF_Font* h, int opened_size) : handle(h), size(opened_size) {}
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    TTF_Font* handle;
    int size;  // the size the handle is set to now
};

class Font {
public:
    struct Metrics {
        float advance = 0.0f;
        bool provided = false;  // false: the font lacks it and a placeholder box is drawn
    };

    Font(std::shared_ptr<FontFace> face, std::string path, int size, std::uint32_t id);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return path_; }
    int size() const { return size_; }
    std::uint32_t id() const { return id_; }
    // The open file, sized to this font.
    TTF_Font* handle() const;

    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // positive, below the baseline
    float height() const { return ascent_ + descent_; }
    float line_skip() const { return line_skip_; }
    // The advance box of the placeholder drawn for missing characters.
    float placeholder_advance() const { return static_cast<float>(size_) * 0.6f; }

    const Metrics& metrics(char32_t c) const;

private:
    std::shared_ptr<FontFace> face_;
    std::string path_;
    int size_;
    std::uint32_t id_;
    float ascent_ = 0, descent_ = 0, line_skip_ = 0;
    mutable std::unordered_map<char32_t, Metrics> metrics_;
};

class FontLibrary {
public:
    static constexpr const char* kSystemFontPath =
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    // Face 2 of the Noto Sans CJK collection is its Simplified Chinese face.
    static constexpr int kSystemFontFace = 2;
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 512;

    // The library of this process, created on first use (text layout and drawing share it).
    static FontLibrary& shared();

    explicit FontLibrary(std::size_t glyph_cache_bytes = GlyphCache::kDefaultMaxBytes);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The file used when a style names no font; `face` picks a face of a font collection.
    void set_default_font(std::string path, int face = 0);
    const std::string& default_font_path() const { return default_path_; }

    // The font at `path` (empty: the default) and `size` pixels (clamped to the allowed range),
    // opened on first use; null, with one error line per file, when it does not open.
    Font* get(const std::string& path, int size);

    GlyphCache& glyphs() { return glyphs_; }
    std::size_t font_count() const { return fonts_.size(); }
    // Font files open (each once, whatever the sizes used).
    std::size_t file_count() const { return faces_.size(); }

private:
    bool ttf_ready_ = false;
    std::string default_path_ = kSystemFontPath;
    int default_face_ = kSystemFontFace;
    std::map<std::string, std::shared_ptr<FontFace>> faces_;
    std::map<std::pair<std::string, int>, std::unique_ptr<Font>> fonts_;
    std::set<std::string> failed_paths_;
    std::uint32_t next_id_ = 1;
    // Declared last: destroyed first, while the fonts it keys by are still open.
    GlyphCache glyphs_;
};

}  // namespace pelumo
