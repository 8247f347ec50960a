#include "engine/text/font_library.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/core/log.h"

namespace pelumo {

Font::Font(TTF_Font* handle, std::string path, int size, std::uint32_t id)
    : handle_(handle), path_(std::move(path)), size_(size), id_(id) {
    ascent_ = static_cast<float>(TTF_FontAscent(handle_));
    descent_ = static_cast<float>(-TTF_FontDescent(handle_));
    line_skip_ = static_cast<float>(TTF_FontLineSkip(handle_));
}

Font::~Font() {
    TTF_CloseFont(handle_);
}

const Font::Metrics& Font::metrics(char32_t c) const {
    auto it = metrics_.find(c);
    if (it != metrics_.end())
        return it->second;
    Metrics m;
    if (c == U'\t') {
        m = metrics(U' ');
        m.advance *= 4.0f;
    } else if (c <= 0x10FFFF && TTF_GlyphIsProvided32(handle_, static_cast<Uint32>(c))) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(handle_, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy,
                               &advance) == 0) {
            m.advance = static_cast<float>(advance);
            m.provided = true;
        }
    }
    if (!m.provided && c != U'\t')
        m.advance = placeholder_advance();
    return metrics_.emplace(c, m).first->second;
}

FontLibrary& FontLibrary::shared() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary(std::size_t glyph_cache_bytes) : glyphs_(glyph_cache_bytes) {
    if (TTF_Init() != 0) {
        Log::error(std::string("text: SDL_ttf did not start: ") + TTF_GetError());
        return;
    }
    ttf_ready_ = true;
}

FontLibrary::~FontLibrary() {
    fonts_.clear();
    if (ttf_ready_)
        TTF_Quit();
}

void FontLibrary::set_default_font(std::string path, int face) {
    default_path_ = std::move(path);
    default_face_ = face;
}

Font* FontLibrary::get(const std::string& path, int size) {
    if (!ttf_ready_)
        return nullptr;
    const std::string& file = path.empty() ? default_path_ : path;
    size = std::clamp(size, kMinSize, kMaxSize);
    auto key = std::make_pair(file, size);
    if (auto it = fonts_.find(key); it != fonts_.end())
        return it->second.get();
    if (failed_paths_.count(file))
        return nullptr;
    const int face = file == default_path_ ? default_face_ : 0;
    TTF_Font* handle = TTF_OpenFontIndex(file.c_str(), size, face);
    if (!handle) {
        Log::error("text: font \"" + file + "\" does not open: " + TTF_GetError());
        failed_paths_.insert(file);
        return nullptr;
    }
    auto font = std::make_unique<Font>(handle, file, size, next_id_++);
    Font* raw = font.get();
    fonts_.emplace(std::move(key), std::move(font));
    return raw;
}

}  // namespace pelumo
