/*
 * Records what a frame draws as a list of items, and compares two such lists to find the
 * rectangles that must be drawn again. An item is built by begin_item(), add_batch() and
 * finish_item(), which gives it a hash of its content and its visible bounds; its geometry lies in
 * arrays shared by the whole list. A group is added first, filled, and then placed as one item by
 * add_group_item(). seal_texture_versions() must follow the recording and precede damage(), or a
 * texture whose pixels changed in place goes unnoticed.
 */
#include "engine/render/display_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/texture.h"

namespace pelumo {

namespace {

// A 64-bit hash of bytes, mixed eight at a time (what an item draws; not cryptographic).
struct Hasher {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    void mix(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    // The last mix holds the 0 to 7 remaining bytes together with their count, so a short tail
    // does not hash like the same tail padded with zeros.
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (n >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            mix(v);
            p += 8;
            n -= 8;
        }
        std::uint64_t tail = 0;
        if (n > 0)
            std::memcpy(&tail, p, n);
        mix(tail ^ (static_cast<std::uint64_t>(n) << 56));
    }
    void rect(const PixelRect& r) {
        // Going through uint32_t stops a negative x or y from sign-extending into the other half
        // of the word.
        mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.x)) << 32) |
            static_cast<std::uint32_t>(r.y));
        mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.w)) << 32) |
            static_cast<std::uint32_t>(r.h));
    }
    void clip(const std::optional<PixelRect>& c) {
        mix(c ? 1 : 0);
        if (c)
            rect(*c);
    }
};

// Multiplies in 64 bits, since the product of two int sides can overflow an int.
std::int64_t area(const PixelRect& r) {
    return r.empty() ? 0 : static_cast<std::int64_t>(r.w) * r.h;
}

// The pixels a set of points touches: whole pixels around them, one more for filtering.
PixelRect point_bounds(std::span<const SDL_Vertex> vertices) {
    // The inverted start values make an empty set fail the check below and give an empty
    // rectangle. The clamp keeps the conversion to int defined for huge coordinates. For x from
    // 10.2 to 19.5 the result starts at 9 and ends at 21, a width of 12.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const SDL_Vertex& v : vertices) {
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
    }
    if (!(x0 <= x1 && y0 <= y1))
        return {};
    const float limit = 1e8f;
    x0 = std::clamp(x0, -limit, limit);
    y0 = std::clamp(y0, -limit, limit);
    x1 = std::clamp(x1, -limit, limit);
    y1 = std::clamp(y1, -limit, limit);
    const int ix0 = static_cast<int>(std::floor(x0)) - 1;
    const int iy0 = static_cast<int>(std::floor(y0)) - 1;
    const int ix1 = static_cast<int>(std::ceil(x1)) + 1;
    const int iy1 = static_cast<int>(std::ceil(y1)) + 1;
    return PixelRect{ix0, iy0, ix1 - ix0, iy1 - iy0};
}

}  // namespace

// An empty rectangle is neutral here, so a union can be built up from a default PixelRect.
// {0,0,10,10} and {20,5,10,10} give {0,0,30,15}.
PixelRect bounding_union(const PixelRect& a, const PixelRect& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// Clearing the vectors keeps their capacity, so a list that is filled again can reuse the memory.
void DisplayList::clear() {
    items_.clear();
    groups_.clear();
    batches_.clear();
    vertices_.clear();
    indices_.clear();
    open_ = {};
}

// There is a single open item: a second begin_item() before finish_item() replaces the first one's
// id, clip and starting batch.
void DisplayList::begin_item(std::uint64_t id, std::optional<PixelRect> clip) {
    open_ = Item{};
    open_.id = id;
    open_.clip = clip;
    open_.first_batch = static_cast<std::uint32_t>(batches_.size());
}

// Batches refer to their geometry by offset, because the shared arrays may move as they grow.
// Indices are copied as given, without adding first_vertex.
void DisplayList::add_batch(const Texture* texture, std::span<const SDL_Vertex> vertices,
                            std::span<const int> indices) {
    if (vertices.empty())
        return;
    Batch b;
    b.texture = texture;
    b.first_vertex = static_cast<std::uint32_t>(vertices_.size());
    b.vertex_count = static_cast<std::uint32_t>(vertices.size());
    b.first_index = static_cast<std::uint32_t>(indices_.size());
    b.index_count = static_cast<std::uint32_t>(indices.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    batches_.push_back(b);
}

// Closes the open item over all batches added since begin_item(). An item without batches, or one
// wholly outside its clip and `whole`, is not listed, though its batches stay in the arrays. The
// hash covers the clip, the geometry and each texture's address, but not the texture's content;
// seal_texture_versions() adds that part.
void DisplayList::finish_item(std::vector<Item>& list, const PixelRect& whole) {
    Item item = open_;
    item.batch_count = static_cast<std::uint32_t>(batches_.size()) - item.first_batch;
    if (item.batch_count == 0)
        return;
    Hasher h;
    h.clip(item.clip);
    PixelRect bounds;
    for (std::uint32_t i = item.first_batch; i < item.first_batch + item.batch_count; ++i) {
        const Batch& b = batches_[i];
        const auto v = vertices(b);
        const auto ix = indices(b);
        h.mix(reinterpret_cast<std::uintptr_t>(b.texture));
        h.bytes(v.data(), v.size_bytes());
        h.bytes(ix.data(), ix.size_bytes());
        bounds = bounding_union(bounds, point_bounds(v));
    }
    bounds = bounds.intersect(item.clip ? item.clip->intersect(whole) : whole);
    if (bounds.empty())
        return;  // draws nothing that shows
    item.bounds = bounds;
    item.hash = h.h;
    list.push_back(item);
}

// Folds the texture versions into the hashes already computed. Each call changes the hashes again,
// so lists to be compared must have been sealed the same number of times. A group item has no
// batches of its own and takes in the sealed hashes of its inner items, which carries a texture
// change up through every level.
void DisplayList::seal_texture_versions() {
    auto seal = [&](Item& item) {
        Hasher h;
        h.mix(item.hash);
        if (item.group >= 0) {
            for (const Item& inner : groups_[static_cast<std::size_t>(item.group)].items)
                h.mix(inner.hash);
        } else {
            for (std::uint32_t i = item.first_batch; i < item.first_batch + item.batch_count; ++i)
                h.mix(batches_[i].texture ? batches_[i].texture->shown_version() : 0);
        }
        item.hash = h.h;
    };
    // A nested group comes after the group that holds it: inner groups are sealed first.
    for (std::size_t g = groups_.size(); g-- > 0;)
        for (Item& item : groups_[g].items) seal(item);
    for (Item& item : items_) seal(item);
}

// Returns an index and not a reference, because adding another group may move the earlier ones.
std::int32_t DisplayList::add_group(int width, int height) {
    Group g;
    g.width = width;
    g.height = height;
    groups_.push_back(std::move(g));
    return static_cast<std::int32_t>(groups_.size() - 1);
}

// The group's quad and items must be complete by now, since both go into the hash. The bounds come
// from the quad's four corners, where the group lands, and not from the bounds of the inner items.
// An empty or invisible group is not listed.
void DisplayList::add_group_item(std::vector<Item>& list, std::int32_t group_index,
                                 std::uint64_t id, std::optional<PixelRect> clip,
                                 const PixelRect& whole) {
    const Group& g = group(group_index);
    Hasher h;
    h.clip(clip);
    h.mix(static_cast<std::uint64_t>(g.width) << 32 | static_cast<std::uint32_t>(g.height));
    h.bytes(g.quad, sizeof(g.quad));
    // The group's own items: what they draw, in order.
    for (const Item& it : g.items) {
        h.mix(it.id);
        h.mix(it.hash);
    }
    PixelRect bounds = point_bounds(std::span<const SDL_Vertex>(g.quad, 4));
    bounds = bounds.intersect(clip ? clip->intersect(whole) : whole);
    if (bounds.empty() || g.items.empty())
        return;
    Item item;
    item.id = id;
    item.hash = h.h;
    item.bounds = bounds;
    item.clip = clip;
    item.group = group_index;
    list.push_back(item);
}

// Items are matched by id. A new item damages its own bounds and a vanished one its old bounds; a
// changed item damages both, as the place it left must be repainted too. With duplicate ids only
// the first old item can match, and the others count as vanished or new.
std::vector<PixelRect> DisplayList::damage(const DisplayList& before, const DisplayList& after,
                                           std::size_t max_rects) {
    std::vector<PixelRect> rects;
    const auto& old_items = before.items_;
    std::unordered_map<std::uint64_t, std::size_t> old_index;
    old_index.reserve(old_items.size() * 2);
    for (std::size_t i = 0; i < old_items.size(); ++i) old_index.emplace(old_items[i].id, i);
    std::vector<char> matched(old_items.size(), 0);
    std::size_t last_old = 0;
    bool any_matched = false;
    for (const Item& item : after.items_) {
        auto it = old_index.find(item.id);
        if (it == old_index.end() || matched[it->second]) {
            rects.push_back(item.bounds);
            continue;
        }
        const std::size_t i = it->second;
        matched[i] = 1;
        const Item& old = old_items[i];
        // Draw order matters where items overlap. From A B C to C A B, C matches first at index 2,
        // then A (0) and B (1) count as reordered and are redrawn, while C is not. last_old stays
        // at 2 meanwhile; if A lowered it to 0, B would pass as in order although it now comes
        // after C.
        const bool reordered = any_matched && i < last_old;
        if (old.hash != item.hash || !(old.bounds == item.bounds) || reordered) {
            rects.push_back(old.bounds);
            rects.push_back(item.bounds);
        }
        if (!reordered) {
            last_old = i;
            any_matched = true;
        }
    }
    for (std::size_t i = 0; i < old_items.size(); ++i)
        if (!matched[i])
            rects.push_back(old_items[i].bounds);
    return merge(std::move(rects), max_rects);
}

// The result may cover more than the input but never less. A max_rects of 0 is treated as 1.
std::vector<PixelRect> DisplayList::merge(std::vector<PixelRect> rects, std::size_t max_rects) {
    std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
    if (max_rects == 0)
        max_rects = 1;
    // Very many changes (a list scrolling): one rectangle around them all.
    constexpr std::size_t kManyRects = 64;
    if (rects.size() > kManyRects) {
        PixelRect all;
        for (const PixelRect& r : rects) all = bounding_union(all, r);
        return {all};
    }
    // Two rectangles become one when it covers little more than they do apart: overlapping
    // ones, and neighbours whose gap is small.
    auto worth_merging = [](const PixelRect& a, const PixelRect& b) {
        const std::int64_t joined = area(bounding_union(a, b));
        const std::int64_t apart = area(a) + area(b) - area(a.intersect(b));
        // Joins at up to 1.25 times the separate area, or 1.5 times when the two overlap. Two
        // 10x10 squares side by side with a gap of 4 join (240 against 200), with a gap of 6 they
        // do not (260).
        return joined * 4 <= apart * 5 || (!a.intersect(b).empty() && joined * 2 <= apart * 3);
    };
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (worth_merging(rects[i], rects[j])) {
                    // The grown rectangle may now suit one that was passed over before, so the
                    // search starts again. Each merge removes a rectangle, so this ends.
                    rects[i] = bounding_union(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    // max_rects is at least 1 here, so there are at least two rectangles and the starting pair 0
    // and 1 exists.
    while (rects.size() > max_rects) {
        std::size_t bi = 0, bj = 1;
        std::int64_t best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const std::int64_t extra =
                    area(bounding_union(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (best < 0 || extra < best) {
                    best = extra;
                    bi = i;
                    bj = j;
                }
            }
        rects[bi] = bounding_union(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    return rects;
}

}  // namespace pelumo
