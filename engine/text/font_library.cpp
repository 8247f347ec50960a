/*
 * Opens font files through SDL_ttf and hands out one Font per file and size. FontLibrary::get
 * finds or opens the FontFace, which Fonts of different sizes share through a shared pointer. The
 * open handle holds one size at a time, so metric queries reach it through Font::handle(), which
 * sets the size first.
 */
#include "engine/text/font_library.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/core/log.h"

namespace pelumo {

FontFace::~FontFace() {
    TTF_CloseFont(handle);
}

Font::Font(std::shared_ptr<FontFace> face, std::string path, int size, std::uint32_t id)
    : face_(std::move(face)), path_(std::move(path)), size_(size), id_(id) {
    TTF_Font* h = handle();
    ascent_ = static_cast<float>(TTF_FontAscent(h));
    // SDL_ttf gives the descent as a negative number, so it is negated for height() to be a plain
    // sum: 14 and -4 give 18.
    descent_ = static_cast<float>(-TTF_FontDescent(h));
    line_skip_ = static_cast<float>(TTF_FontLineSkip(h));
}

Font::~Font() = default;

TTF_Font* Font::handle() const {
    // Another Font on the same face may have resized the handle since the last call, so the
    // returned pointer has this size only until a Font of another size asks.
    if (face_->size != size_) {
        TTF_SetFontSize(face_->handle, size_);
        face_->size = size_;
    }
    return face_->handle;
}

const Font::Metrics& Font::metrics(char32_t c) const {
    auto it = metrics_.find(c);
    if (it != metrics_.end())
        return it->second;
    Metrics m;
    if (c == U'\t') {
        // The space's entry is copied and widened, so a 5 pixel space makes a 20 pixel tab, and a
        // tab counts as provided when the space is.
        m = metrics(U' ');
        m.advance *= 4.0f;
    } else if (c <= 0x10FFFF && TTF_GlyphIsProvided32(handle(), static_cast<Uint32>(c))) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(handle(), static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy,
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
    // Fonts and faces both own the open files, so both go before TTF_Quit; the last owner closes
    // the handle while SDL_ttf still runs.
    fonts_.clear();
    faces_.clear();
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
    const int index = file == default_path_ ? default_face_ : 0;
    const std::string face_key = file + "#" + std::to_string(index);
    // This lookup inserts an empty slot, which a failed open erases again so that file_count()
    // counts open files only.
    std::shared_ptr<FontFace>& face = faces_[face_key];
    if (!face) {
        TTF_Font* handle = TTF_OpenFontIndex(file.c_str(), size, index);
        if (!handle) {
            Log::error("text: font \"" + file + "\" does not open: " + TTF_GetError());
            failed_paths_.insert(file);
            faces_.erase(face_key);
            return nullptr;
        }
        face = std::make_shared<FontFace>(handle, size);
    }
    auto font = std::make_unique<Font>(face, file, size, next_id_++);
    Font* raw = font.get();
    fonts_.emplace(std::move(key), std::move(font));
    return raw;
}

}  // namespace pelumo
