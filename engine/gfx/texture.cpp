/*
 * Keeps pictures as RGBA8 pixels and tracks what a renderer's copy lacks. Pixels can be dropped
 * and made again on demand by a restore function. A write goes into the held pixels or, while a
 * restorable picture has none, into a list of blocks; either way it widens one written rectangle
 * and takes a new version. changes_since() uses these to send just the written parts or the whole
 * picture, while set_pixels() and invalidate() start the tracking over. Sprites and atlases at the
 * end refer to textures by shared pointer.
 */
#include "engine/gfx/texture.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "engine/core/log.h"
#include "engine/gfx/image_codec.h"

namespace pelumo {

namespace {
// One sequence for every texture's versions, so a texture that takes the place (and address) of
// a freed one never looks like its predecessor to a renderer comparing versions.
std::atomic<std::uint64_t> g_next_version{1};
// Relaxed order is enough because only the uniqueness of the number matters; it publishes no other
// data. Counting starts at 1, which leaves 0 free for a caller of changes_since() that has no
// copy.
std::uint64_t next_version() {
    return g_next_version.fetch_add(1, std::memory_order_relaxed);
}

// Whether `count` RGBA8 pixels from `rgba` all have alpha 255.
bool all_opaque(const std::uint8_t* rgba, std::size_t count) {
    std::size_t i = 0;
    // Two pixels at a time: their alpha bytes.
    constexpr std::uint64_t kAlpha =
        std::endian::native == std::endian::little ? 0xFF000000FF000000ull : 0x000000FF000000FFull;
    for (; i + 2 <= count; i += 2) {
        std::uint64_t v;
        // memcpy reads eight bytes without requiring `rgba` to be aligned. On a little-endian
        // machine the alpha bytes 3 and 7 land in bits 24-31 and 56-63, which is what the mask
        // selects.
        std::memcpy(&v, rgba + i * 4, 8);
        if ((v & kAlpha) != kAlpha)
            return false;
    }
    // An odd count leaves one pixel over: with 3 pixels the loop ends at i = 2 and byte 11 is
    // tested here. A count of 0 yields true, so callers handle empty pictures themselves.
    return i == count || rgba[i * 4 + 3] == 255;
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
        // The packed colour has red in its top byte: 0xFF8000FF is stored as 255, 128, 0, 255,
        // independent of the machine's byte order.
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
    DecodedImage image;
    if (!decode_image(bytes, image, why))
        return false;
    w = image.width;
    h = image.height;
    px = std::move(image.rgba);
    return true;
}

}  // namespace

// Although const, this may run the restore function and fill pixels_, so a call can cost a whole
// decode. The returned reference is to the member itself; a later release, invalidation or
// set_pixels() changes what it refers to.
const std::vector<std::uint8_t>& Texture::pixels() const {
    if (pixels_.empty() && restore_ && width_ > 0 && height_ > 0) {
        std::string why;
        std::vector<std::uint8_t> made;
        // The size is checked as well as the result, because other methods index pixels_ by width_
        // and height_ without further tests. A 64 x 64 picture must come back as 16384 bytes.
        if (restore_(made, why) && made.size() == static_cast<std::size_t>(width_) *
                                                      static_cast<std::size_t>(height_) * 4u) {
            pixels_ = std::move(made);
        } else {
            if (why.empty())
                why = "the picture made again has another size";
            Log::error("picture cannot be made again: " + name_ + " (" + why + ")");
            // Transparent black of the right size keeps indexing valid, and the failing restore is
            // not run again while these pixels are held.
            pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
        }
    }
    return pixels_;
}

// Counts held pixels and pending blocks only; encoded bytes kept for decoding again are recorded
// apart, in kept_encoded_bytes_.
std::size_t Texture::memory_bytes() const {
    std::size_t bytes = pixels_.size();
    for (const auto& b : blocks_) bytes += b.rgba.size();
    return bytes;
}

void Texture::release_pixels() const {
    // Pixels stay while a write is recorded, since changes_since() may have to send it from them.
    // If they were dropped, it would fall back to blocks_, which lacks writes made directly into
    // pixels_.
    if (restore_ && written_.w == 0) {
        pixels_.clear();
        // clear() alone keeps the capacity; this asks for the memory to be given back.
        pixels_.shrink_to_fit();
    }
}

// Starts with a size but no pixels; the first pixels() call makes them. The restore function must
// return the picture with all later writes included, because write_block() may keep those only as
// blocks for the renderer.
std::shared_ptr<Texture> Texture::create_restorable(int width, int height, Restore restore,
                                                    std::string name) {
    std::shared_ptr<Texture> t(new Texture());
    t->name_ = std::move(name);
    t->width_ = std::max(0, width);
    t->height_ = std::max(0, height);
    t->restore_ = std::move(restore);
    t->restore_follows_writes_ = true;
    t->version_ = next_version();
    t->shown_version_ = t->version_;
    t->blocks_since_ = t->version_;
    return t;
}

std::shared_ptr<Texture> Texture::decode(std::span<const std::byte> bytes, std::string name,
                                         Reread reread) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    std::string why;
    if (!decode_rgba(bytes, px, w, h, why)) {
        Log::error("picture does not decode: " + name + " (" + why + ")");
        return nullptr;
    }
    // create() goes through set_pixels(), which clears restore_, so the restore function can only
    // be installed afterwards.
    auto t = create(w, h, std::move(px), std::move(name));
    if (reread) {
        // Nothing kept: the bytes are read again from where they came from, and must still
        // decode to a picture of this size.
        t->restore_ = [reread = std::move(reread), w, h](std::vector<std::uint8_t>& rgba,
                                                         std::string& why) {
            const auto again = reread(why);
            if (!again)
                return false;
            int w2 = 0, h2 = 0;
            if (!decode_rgba(*again, rgba, w2, h2, why))
                return false;
            // pixels() compares only the byte count, which cannot tell 4 x 4 from 2 x 8, both 64
            // bytes; the two sides are therefore compared here.
            if (w2 != w || h2 != h) {
                why = "it is " + std::to_string(w2) + " x " + std::to_string(h2) +
                      " pixels now instead of " + std::to_string(w) + " x " + std::to_string(h);
                return false;
            }
            return true;
        };
    } else {
        // The span belongs to the caller, so the encoded bytes are copied. Holding them by shared
        // pointer means that copying the restore function does not copy them again.
        auto kept = std::make_shared<const std::vector<std::byte>>(bytes.begin(), bytes.end());
        t->kept_encoded_bytes_ = kept->size();
        t->restore_ = [kept](std::vector<std::uint8_t>& rgba, std::string& why) {
            int w2 = 0, h2 = 0;
            return decode_rgba(*kept, rgba, w2, h2, why);
        };
    }
    return t;
}

void Texture::set_pixels(int width, int height, std::vector<std::uint8_t> rgba) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Pads a short buffer with zeros or cuts a long one, so the pixels match the size from here
    // on.
    rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    pixels_ = std::move(rgba);
    // The empty case is excluded because all_opaque() reports true for zero pixels.
    opaque_ = !pixels_.empty() && all_opaque(pixels_.data(), pixels_.size() / 4);
    // The old restore function would bring back the previous picture, so these pixels are now the
    // only source and release_pixels() will keep them.
    restore_ = nullptr;
    restore_follows_writes_ = false;
    kept_encoded_bytes_ = 0;
    blocks_.clear();
    version_ = next_version();
    shown_version_ = version_;
    written_ = {};
    blocks_since_ = version_;
}

// Makes older renderer copies outdated as a whole. A texture whose restore function follows writes
// also drops its pixels, to be made again when next needed; other textures keep theirs and just
// get a new version.
void Texture::invalidate() {
    opaque_ = false;  // the pixels are made again: not known
    if (restore_follows_writes_) {
        pixels_.clear();
        pixels_.shrink_to_fit();
    }
    blocks_.clear();
    version_ = next_version();
    shown_version_ = version_;
    written_ = {};
    // Moving the base version makes an older copy fail the comparison in changes_since(), so it
    // receives the whole picture.
    blocks_since_ = version_;
}

void Texture::write_block(int x, int y, int w, int h, const std::uint8_t* rgba, int pitch,
                          bool unused_area) {
    // Clips the block to the picture. With x = -2 and w = 5 the columns 0 to 2 remain, and
    // source_row() skips the first two source pixels, 8 bytes.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
    // Decided before pixels() is called, since that call fills pixels_ and would change the
    // answer.
    const bool keep_block_only = restore_follows_writes_ && pixels_.empty();
    if (!keep_block_only) {
        // A released picture comes back before it is written into; a decoded picture written
        // into cannot decode again.
        pixels();
        if (!restore_follows_writes_) {
            restore_ = nullptr;
            kept_encoded_bytes_ = 0;
        }
    }
    // A block wholly outside the picture records no write and takes no new version.
    if (x1 <= x0 || y1 <= y0)
        return;
    const std::size_t row_bytes = static_cast<std::size_t>(x1 - x0) * 4;
    // `row` is a picture row, so the block's origin is subtracted to find it in the source;
    // `pitch` is the source's row length in bytes and may exceed the block's width.
    auto source_row = [&](int row) {
        return rgba + static_cast<std::size_t>(row - y) * pitch +
               static_cast<std::size_t>(x0 - x) * 4;
    };
    // A write can only turn opaque_ off. Covering the last transparent pixel does not turn it on
    // again, as that would need a scan of the whole picture; the loop ends at the first row that
    // is not opaque.
    for (int row = y0; row < y1 && opaque_; ++row)
        opaque_ = all_opaque(source_row(row), static_cast<std::size_t>(x1 - x0));
    if (keep_block_only) {
        // Only a renderer's copy needs these pixels: the picture made again holds them.
        WrittenBlock block{{x0, y0, x1 - x0, y1 - y0}, {}};
        // Rows are packed without the source's padding, which is why changes_since() passes rect.w
        // * 4 as their pitch.
        block.rgba.resize(row_bytes * static_cast<std::size_t>(y1 - y0));
        for (int row = y0; row < y1; ++row)
            std::memcpy(block.rgba.data() + static_cast<std::size_t>(row - y0) * row_bytes,
                        source_row(row), row_bytes);
        // Appended in writing order and uploaded in that order, so where blocks overlap the later
        // one wins.
        blocks_.push_back(std::move(block));
    } else {
        for (int row = y0; row < y1; ++row)
            std::memcpy(pixels_.data() + (static_cast<std::size_t>(row) * width_ + x0) * 4,
                        source_row(row), row_bytes);
    }
    note_written(x0, y0, x1, y1, unused_area);
}

void Texture::note_written(int x0, int y0, int x1, int y1, bool unused_area) {
    // Width 0 means that nothing is recorded yet; write_block() only passes non-empty rectangles.
    if (written_.w == 0) {
        written_ = {x0, y0, x1 - x0, y1 - y0};
    } else {
        const int wx0 = std::min(written_.x, x0), wy0 = std::min(written_.y, y0);
        const int wx1 = std::max(written_.x + written_.w, x1);
        const int wy1 = std::max(written_.y + written_.h, y1);
        // The union may cover untouched pixels: writes to (0,0)-(4,4) and (10,10)-(12,12) give one
        // 12 x 12 rectangle.
        written_ = {wx0, wy0, wx1 - wx0, wy1 - wy0};
    }
    version_ = next_version();
    // A write to an unused area still advances version_, so copies can pick it up, but leaves
    // shown_version_ alone to mark that nothing visible changed.
    if (!unused_area)
        shown_version_ = version_;
}

void Texture::changes_since(std::uint64_t copy, const Upload& upload) const {
    // written_ and blocks_ describe the changes since exactly blocks_since_, so only a copy of
    // that version can be patched; others get the whole picture.
    if (copy != 0 && copy == blocks_since_ && written_.w > 0) {
        if (!pixels_.empty()) {
            // Held pixels include every block: their bounding rectangle in one go.
            const std::size_t first =
                (static_cast<std::size_t>(written_.y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(written_.x)) *
                4u;
            // The pitch stays that of the full picture, as the rectangle is read in place. At
            // width 100, a rectangle at x = 5, y = 2 starts at byte (200 + 5) * 4 = 820.
            upload(&written_, pixels_.data() + first, width_ * 4);
        } else {
            for (const auto& b : blocks_) upload(&b.rect, b.rgba.data(), b.rect.w * 4);
        }
        return;
    }
    // A null rectangle stands for the whole picture. Going through pixels() makes released pixels
    // again first.
    upload(nullptr, pixels().data(), width_ * 4);
}

Color Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return Color::clear();
    // This local deliberately hides the member of the same name, so the reads below see restored
    // pixels even after a release.
    const auto& pixels_ = pixels();
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f,
            pixels_[i + 3] / 255.0f};
}

std::shared_ptr<Sprite> Sprite::whole(std::shared_ptr<Texture> texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    // The texture's name is read here, before the pointer is moved into the sprite below.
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
        // Null entries are skipped, and when two sprites share a name the later one replaces the
        // earlier.
        if (s)
            sprites_[s->name] = std::move(s);
    }
}

std::shared_ptr<Sprite> SpriteAtlas::get_sprite(const std::string& sprite_name) const {
    // find() leaves the map unchanged for an unknown name, and the caller gets null.
    auto it = sprites_.find(sprite_name);
    return it == sprites_.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::sprite_names() const {
    std::vector<std::string> names;
    for (const auto& [n, _] : sprites_) names.push_back(n);
    return names;
}

}  // namespace pelumo
