// Pictures in memory: a `Texture` holds straight RGBA8 pixels on the CPU side; a renderer keeps
// its own GPU copy in the texture's slot and refreshes it when `version()` changes. A `Sprite` is
// a named rectangle of a texture; a `SpriteAtlas` finds sprites of one texture by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace pelumo {

class Texture {
public:
    // `rgba` holds width * height * 4 bytes, rows top to bottom.
    static std::shared_ptr<Texture> create(int width, int height, std::vector<std::uint8_t> rgba,
                                           std::string name = {});
    static std::shared_ptr<Texture> solid(int width, int height, Color color,
                                          std::string name = {});
    // PNG or JPEG bytes (SDL2_image); null with a log line naming `name` when they do not decode.
    static std::shared_ptr<Texture> decode(std::span<const std::byte> bytes, std::string name);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    // The pixels; a decoded picture whose CPU copy was let go (release_pixels) decodes them
    // again here.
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
        blocks_since_ = version_;
    }
    // The pixel at (x, y) from the top-left corner; transparent outside.
    Color pixel(int x, int y) const;
    // Bytes of pixels held on the CPU side now (zero while released).
    std::size_t memory_bytes() const { return pixels_.size(); }
    // Lets go of the CPU copy of a decoded picture once a renderer holds its own copy; the
    // pixels come back from the encoded picture (kept, much smaller) when asked for. Does
    // nothing for pictures made from pixels (they cannot come back) or written in blocks.
    void release_pixels() const;
    bool restorable() const { return encoded_ != nullptr; }

    // A renderer's own data for this texture (its GPU copy), created and owned by the renderer.
    struct RendererSlot {
        virtual ~RendererSlot() = default;
    };
    std::shared_ptr<RendererSlot>& renderer_slot() const { return slot_; }

private:
    Texture() = default;
    int width_ = 0;
    int height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    // The PNG or JPEG bytes a decoded picture came from (null for pictures made from pixels).
    std::shared_ptr<const std::vector<std::byte>> encoded_;
    std::string name_;
    std::uint64_t version_ = 0;
    std::uint64_t shown_version_ = 0;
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
