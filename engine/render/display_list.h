// What one frame draws, as a list kept between frames: the scene renderer first collects every
// item of a frame (its triangles in target pixels, the pixels it may touch, a hash of what it
// draws), then replays the list. Comparing two frames' lists gives the rectangles whose pixels
// may differ (an item that appeared, went, changed or moved in draw order spoils its old and its
// new bounds), so a frame that changed little is redrawn only there.
#pragma once

#include <SDL2/SDL_render.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"

namespace pelumo {

class Texture;

class DisplayList {
public:
    // One drawing call: triangles of one texture (null: plain colour).
    struct Batch {
        const Texture* texture = nullptr;
        std::uint32_t first_vertex = 0, vertex_count = 0;
        std::uint32_t first_index = 0, index_count = 0;  // no indices: every three vertices
    };
    // What one component draws, or a rotated mask's subtree (a group).
    struct Item {
        std::uint64_t id = 0;    // who draws it (stable from frame to frame)
        std::uint64_t hash = 0;  // what it draws: textures and their versions, vertices, clip
        PixelRect bounds;        // the pixels it may touch, inside its clip
        std::optional<PixelRect> clip;
        std::uint32_t first_batch = 0, batch_count = 0;
        std::int32_t group = -1;  // index into groups() for a group item
    };
    // A subtree drawn into an offscreen picture of `width` x `height` and drawn back through
    // `quad` (four corners in the target's pixels, texture coordinates of the picture).
    struct Group {
        int width = 0, height = 0;
        std::vector<Item> items;  // in the picture's pixels
        SDL_Vertex quad[4];
    };

    void clear();
    bool empty() const { return items_.empty(); }

    // --- building (the scene renderer)
    // Items go to the top level, or into the group being built.
    std::vector<Item>& items_of(std::int32_t group) {
        return group < 0 ? items_ : groups_[static_cast<std::size_t>(group)].items;
    }
    // Starts an item; add its batches, then finish it (which computes bounds and hash).
    void begin_item(std::uint64_t id, std::optional<PixelRect> clip);
    void add_batch(const Texture* texture, std::span<const SDL_Vertex> vertices,
                   std::span<const int> indices = {});
    // Adds the item begun to `list` (nothing when it has no triangles); `whole` is the target.
    void finish_item(std::vector<Item>& list, const PixelRect& whole);
    // Mixes the textures' shown versions into every item's hash, once the frame's textures are
    // final (new glyphs in their pages): an item then differs from the frame before when the
    // pixels it draws from changed, not when its glyph page only gained glyphs for others.
    void seal_texture_versions();
    // A new group; returns its index. Build its items, then add its item with add_group_item.
    std::int32_t add_group(int width, int height);
    Group& group(std::int32_t index) { return groups_[static_cast<std::size_t>(index)]; }
    void add_group_item(std::vector<Item>& list, std::int32_t group, std::uint64_t id,
                        std::optional<PixelRect> clip, const PixelRect& whole);

    // --- reading
    const std::vector<Item>& items() const { return items_; }
    const Group& group(std::int32_t index) const {
        return groups_[static_cast<std::size_t>(index)];
    }
    const Batch& batch(std::uint32_t index) const { return batches_[index]; }
    std::span<const SDL_Vertex> vertices(const Batch& b) const {
        return {vertices_.data() + b.first_vertex, b.vertex_count};
    }
    std::span<const int> indices(const Batch& b) const {
        return {indices_.data() + b.first_index, b.index_count};
    }

    // The rectangles where `after` may differ from `before` (top-level items compared by id,
    // hash, bounds and order), merged where they overlap much; at most `max_rects`.
    static std::vector<PixelRect> damage(const DisplayList& before, const DisplayList& after,
                                         std::size_t max_rects = 8);
    // Merges rectangles that overlap or lie so close that one rectangle costs little more than
    // two; then merges the cheapest pairs until at most `max_rects` are left.
    static std::vector<PixelRect> merge(std::vector<PixelRect> rects, std::size_t max_rects);

private:
    std::vector<Item> items_;
    std::vector<Group> groups_;
    std::vector<Batch> batches_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    // The item being built.
    Item open_;
};

// The smallest rectangle holding both (an empty one holds nothing).
PixelRect bounding_union(const PixelRect& a, const PixelRect& b);

}  // namespace pelumo
