// A copy of a texture kept the way a renderer keeps its GPU copy (engine/render/renderer.cpp):
// when the version changed it takes what `Texture::changes_since` hands over (the blocks
// written since its own version, or the whole picture), then lets the texture forget the blocks
// and its pixels. Lets tests check what a renderer would show without a GL context.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/gfx/texture.h"

namespace pelumo::testing {

struct TextureCopy {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    std::uint64_t version = 0;  // of the texture this copy holds; 0: none yet
    int parts = 0;              // rectangles taken in the last sync
    std::uint64_t bytes = 0;    // bytes taken in the last sync
    bool whole = false;         // the last sync took the whole picture

    void sync(const Texture& t) {
        parts = 0;
        bytes = 0;
        whole = false;
        if (version == t.version())
            return;
        if (width != t.width() ||
            rgba.size() != static_cast<std::size_t>(t.width()) * t.height() * 4) {
            width = t.width();
            rgba.assign(static_cast<std::size_t>(t.width()) * t.height() * 4, 0);
            version = 0;
        }
        t.changes_since(
            version, [&](const Texture::Block* part, const std::uint8_t* first, int pitch) {
                const Texture::Block all{0, 0, t.width(), t.height()};
                const Texture::Block& r = part ? *part : all;
                for (int y = 0; y < r.h; ++y)
                    std::memcpy(&rgba[(static_cast<std::size_t>(r.y + y) * width + r.x) * 4],
                                first + static_cast<std::size_t>(y) * pitch,
                                static_cast<std::size_t>(r.w) * 4);
                ++parts;
                bytes += static_cast<std::uint64_t>(r.w) * r.h * 4;
                whole = part == nullptr;
            });
        version = t.version();
        t.clear_written();
        t.release_pixels();
    }
    std::uint8_t alpha(int x, int y) const {
        return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
    }
};

}  // namespace pelumo::testing
