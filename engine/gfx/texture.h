// Pictures in memory: a `Texture` holds straight RGBA8 pixels on the CPU side; a renderer keeps
// its own GPU copy in the texture's slot and refreshes it when `version()` changes. A texture
// that can make its pixels again (a decoded picture reads and decodes its file again, a glyph
// page draws its glyphs again) lets go of its CPU copy once a renderer holds one. A `Sprite` is
// a named rectangle of a texture; a `SpriteAtlas` finds sprites of one texture by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace pelumo {

class Texture {
public:
    // Makes the whole picture (width * height * 4 bytes, rows top to bottom) again; false with
    // `why` when it cannot.
    using Restore = std::function<bool(std::vector<std::uint8_t>& rgba, std::string& why)>;
    // The encoded bytes of a decoded picture again (from where they were read); nullopt with
    // `why` when they are gone or changed.
    using Reread = std::function<std::optional<std::vector<std::byte>>(std::string& why)>;

    // `rgba` holds width * height * 4 bytes, rows top to bottom.
    static std::shared_ptr<Texture> create(int width, int height, std::vector<std::uint8_t> rgba,
                                           std::string name = {});
    static std::shared_ptr<Texture> solid(int width, int height, Color color,
                                          std::string name = {});
    // A picture whose pixels `restore` makes when asked for; none are held until then. Blocks
    // written into it (write_block) must be part of what `restore` makes from then on: they are
    // kept only until a renderer has uploaded them.
    static std::shared_ptr<Texture> create_restorable(int width, int height, Restore restore,
                                                      std::string name = {});
    // PNG or JPEG bytes (SDL2_image); null with a log line naming `name` when they do not decode.
    // With `reread`, the picture gets its bytes from there when it must decode again and keeps
    // none; without, it keeps a copy of `bytes` for that.
    static std::shared_ptr<Texture> decode(std::span<const std::byte> bytes, std::string name,
                                           Reread reread = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    // The pixels; a picture whose CPU copy was let go (release_pixels) makes them again here
    // (a decoded one decodes again). When that fails the log says why and the pixels are
    // transparent black.
    const std::vector<std::uint8_t>& pixels() const;
    // Replacing the pixels bumps the version, so renderers upload them again.
    void set_pixels(int width, int height, std::vector<std::uint8_t> rgba);
    // Writes a `w` x `h` block of straight RGBA8 pixels (`pitch` bytes a row) at (x, y), clipped
    // to the texture, and bumps the version; a renderer that holds the pixels as they were
    // before the last written blocks uploads only the rectangle they cover.
    // `unused_area`: the block lies where nothing was drawn from yet (a new glyph in a free
    // part of its page), so what earlier frames showed of this texture stays as it was.
    void write_block(int x, int y, int w, int h, const std::uint8_t* rgba, int pitch,
                     bool unused_area = false);
    // Versions never repeat, not even across textures: (texture, version) names one picture.
    std::uint64_t version() const { return version_; }
    // Changes with every change of pixels something may already have been drawn from: each
    // change but a block written into an unused area. Equal values: whatever was drawn from
    // this texture before still looks the same.
    std::uint64_t shown_version() const { return shown_version_; }
    // The rectangle (x, y, w, h in pixels) written by write_block since `blocks_since()`; empty
    // when none. A renderer whose copy is of version `blocks_since()` needs only that part.
    struct Block {
        int x = 0, y = 0, w = 0, h = 0;
    };
    const Block& written() const { return written_; }
    std::uint64_t blocks_since() const { return blocks_since_; }
    // Forgets the written blocks (after a renderer uploaded them): the version now is the base.
    void clear_written() const {
        written_ = {};
        blocks_.clear();
        blocks_since_ = version_;
    }
    // What a renderer whose copy is of version `copy` (0: none) uploads to hold this version:
    // `upload(part, first, pitch)` for each rectangle written since (the pixels of `part`, rows
    // `pitch` bytes apart), or once with `part` null and the whole picture.
    using Upload = std::function<void(const Block* part, const std::uint8_t* first, int pitch)>;
    void changes_since(std::uint64_t copy, const Upload& upload) const;
    // Marks the whole picture changed: a restorable picture makes its pixels again when next
    // asked for (what earlier frames showed of it is stale).
    void invalidate();
    // Every pixel has alpha 255 (found when the pixels are set or written; an empty texture,
    // or one whose pixels are made later, is not known to be): drawn at full alpha it covers
    // what lies below, and needs no blending.
    bool opaque() const { return opaque_; }
    // The pixel at (x, y) from the top-left corner; transparent outside.
    Color pixel(int x, int y) const;
    // Bytes of pixels held on the CPU side now, with blocks not uploaded yet (zero while
    // released).
    std::size_t memory_bytes() const;
    // Bytes of the encoded picture a decoded texture keeps to decode again (zero when it reads
    // them again from where they came from).
    std::size_t kept_encoded_bytes() const { return kept_encoded_bytes_; }
    // Lets go of the CPU copy once a renderer holds its own copy; the pixels come back when
    // asked for. Does nothing for pictures that cannot make their pixels again (made from
    // pixels, or written in blocks after decoding) or with blocks not uploaded yet.
    void release_pixels() const;
    bool restorable() const { return restore_ != nullptr; }

    // A renderer's own data for this texture (its GPU copy), created and owned by the renderer.
    struct RendererSlot {
        virtual ~RendererSlot() = default;
    };
    std::shared_ptr<RendererSlot>& renderer_slot() const { return slot_; }

private:
    Texture() = default;
    int width_ = 0;
    int height_ = 0;
    struct WrittenBlock {
        Block rect;
        std::vector<std::uint8_t> rgba;  // rect.w * 4 bytes a row
    };
    void note_written(int x0, int y0, int x1, int y1, bool unused_area);

    mutable std::vector<std::uint8_t> pixels_;
    // How the pixels are made again when they are not held (null: they cannot be); whether
    // blocks written are part of what it makes (else writing takes it away).
    Restore restore_;
    bool restore_follows_writes_ = false;
    std::size_t kept_encoded_bytes_ = 0;  // a decoded picture's copy of its bytes, if kept
    // Blocks written while the pixels were not held, until a renderer uploads them.
    mutable std::vector<WrittenBlock> blocks_;
    std::string name_;
    std::uint64_t version_ = 0;
    std::uint64_t shown_version_ = 0;
    bool opaque_ = false;
    mutable std::uint64_t blocks_since_ = 0;
    mutable Block written_;
    mutable std::shared_ptr<RendererSlot> slot_;
};

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    Rect rect;               // in texture pixels, y down from the top-left corner
    Vec2 pivot{0.5f, 0.5f};  // normalised, y up
    // Nine-slice borders in pixels (left, bottom, right, top); all zero for a plain sprite.
    float border_left = 0, border_bottom = 0, border_right = 0, border_top = 0;

    static std::shared_ptr<Sprite> whole(std::shared_ptr<Texture> texture, std::string name = {});
    Vec2 size() const { return rect.size(); }
};

class SpriteAtlas {
public:
    SpriteAtlas(std::string name, std::vector<std::shared_ptr<Sprite>> sprites);
    const std::string& name() const { return name_; }
    // The sprite of that name, or null.
    std::shared_ptr<Sprite> get_sprite(const std::string& sprite_name) const;
    std::size_t sprite_count() const { return sprites_.size(); }
    std::vector<std::string> sprite_names() const;

private:
    std::string name_;
    std::map<std::string, std::shared_ptr<Sprite>> sprites_;
};

}  // namespace pelumo
