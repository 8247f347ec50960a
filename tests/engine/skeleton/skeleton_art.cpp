// pelumo-skeleton-art: draws the pictures of the sample skeletons (curtains, hand, bursts, stars,
// voice button, hall item, start crystal, duck, dragonfly) and packs them into one atlas:
//
//   pelumo-skeleton-art content/builtin/skeletons
//
// writes SkeletonArt.png and SkeletonArt.atlas.json there. The pictures are simple shapes drawn
// with 4 x 4 supersampling; the same program always writes the same files.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Draws a fixed set of small pictures in memory and packs them into a single texture with a JSON
// list of their places. Shapes are functions that say whether a point lies inside; Picture::paint
// samples them and blends a colour over what is already there, so later shapes cover earlier ones.
// draw_all returns the finished pictures, and main places them on shelves, copies them into an SDL
// surface and writes both files. Colours stay straight, not premultiplied, floats until that copy.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Clamps t, so callers may pass a gradient position outside 0..1 and get the nearer end colour.
// Alpha is mixed like the other channels.
Rgba mix(Rgba x, Rgba y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}
// Takes 0xRRGGBB with alpha given apart: 0xf0c04a has red 240 / 255, about 0.94. Bits above the
// lowest 24 are ignored.
Rgba hex(unsigned v, float a = 1) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

// One picture: straight RGBA floats, painted shape over shape.
struct Picture {
    std::string name;
    int w, h;
    // Row by row from the top, pixel (x, y) at y * w + x; starts out fully transparent.
    std::vector<Rgba> px;
    Picture(std::string n, int width, int height)
        : name(std::move(n)), w(width), h(height), px(static_cast<std::size_t>(width * height)) {}

    // Paints where `inside` holds (in picture units, y down, 0..w x 0..h) with `colour`, the
    // coverage of each pixel found from 16 samples.
    void paint(const std::function<bool(float, float)>& inside,
               const std::function<Rgba(float, float)>& colour) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int hits = 0;
                // The samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel on both axes, so
                // none falls on a pixel border.
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
                if (!hits)
                    continue;
                // The colour is asked for once, at the pixel's centre, and its alpha is scaled by
                // the coverage: 8 hits of 16 make an opaque colour half transparent.
                Rgba c = colour(x + 0.5f, y + 0.5f);
                c.a *= hits / 16.0f;
                Rgba& d = px[static_cast<std::size_t>(y * w + x)];
                const float a = c.a + d.a * (1 - c.a);
                if (a <= 0)
                    continue;
                // The new colour goes over the old one, each weighted by its alpha, and the sum is
                // divided by the resulting alpha to stay straight. Half-covered red on an empty
                // pixel gives 0.5 / 0.5 = 1, full red at alpha 0.5; without the division the edge
                // would darken. The check above keeps the divisor from being zero.
                d = {(c.r * c.a + d.r * d.a * (1 - c.a)) / a,
                     (c.g * c.a + d.g * d.a * (1 - c.a)) / a,
                     (c.b * c.a + d.b * d.a * (1 - c.a)) / a, a};
            }
        }
    }
    void fill(const std::function<bool(float, float)>& inside, Rgba c) {
        paint(inside, [c](float, float) { return c; });
    }
};

std::function<bool(float, float)> ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
}
// Both radii are included, so r0 and r1 are the inner and outer edges of the band.
std::function<bool(float, float)> ring(float cx, float cy, float r0, float r1) {
    return [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        return d >= r0 && d <= r1;
    };
}
// The point is clamped into the box shrunk by the radius, and its distance from there must not
// exceed the radius. For the palm, box(20, 56, 80, 120, 18), the corner (20, 56) clamps to (38,
// 74), about 25.5 away, and is cut off. The radius may be at most half the shorter side, or clamp
// gets its limits in the wrong order. The small slack stops rounding from losing points on the
// straight edges.
std::function<bool(float, float)> box(float x0, float y0, float x1, float y1, float radius = 0) {
    return [=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1)
            return false;
        const float cx = std::clamp(x, x0 + radius, x1 - radius);
        const float cy = std::clamp(y, y0 + radius, y1 - radius);
        return std::hypot(x - cx, y - cy) <= radius + 1e-4f;
    };
}
// A polygon by its corners (even-odd rule).
std::function<bool(float, float)> polygon(std::vector<std::pair<float, float>> pts) {
    return [pts = std::move(pts)](float x, float y) {
        bool in = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            // Flips for each edge that a ray to the right crosses. Comparing both ends with the
            // same > counts a corner shared by two edges consistently, and also rules out level
            // edges, so yj - yi is never zero here.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
}
std::vector<std::pair<float, float>> star_points(float cx, float cy, float r_out, float r_in,
                                                 int points) {
    std::vector<std::pair<float, float>> pts;
    // Corners alternate between the outer and the inner radius, starting straight up since y
    // points down. Five points give ten corners, 36 degrees apart; the big star's first is at (64,
    // 68 - 62) = (64, 6).
    for (int i = 0; i < points * 2; ++i) {
        const float r = i % 2 ? r_in : r_out;
        const float a = -1.5707963f + i * 3.14159265f / points;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return pts;
}

// The order of the blocks is the order of the sprites in the JSON and decides ties in the packing.
// The names are the ones skeletons look up behind "SkeletonArt:", so renaming a picture breaks
// every skeleton that uses it.
std::vector<Picture> draw_all() {
    std::vector<Picture> out;
    {  // A red stage curtain: vertical folds, a gold hem.
        Picture p("curtain_panel", 128, 256);
        p.paint(box(0, 0, 128, 256), [](float x, float y) {
            // Four whole waves over 128 pixels, one fold every 32, so the left and right edges
            // have the same shade and panels can stand side by side. The second mix darkens
            // towards the foot by up to 35 percent.
            const float fold = 0.5f + 0.5f * std::sin(x / 128 * 6.2831853f * 4);
            Rgba c = mix(hex(0x7a0e16), hex(0xd8283a), fold);
            return mix(c, hex(0x4a060c), y / 256 * 0.35f);
        });
        p.fill(box(0, 238, 128, 248), hex(0xe7b640));
        p.fill(box(0, 250, 128, 252), hex(0xe7b640));
        out.push_back(std::move(p));
    }
    {  // The valance across the top: scallops with a gold fringe.
        Picture p("curtain_valance", 256, 64);
        auto scallops = [](float x, float y) {
            // u runs from -32 to 32 inside each 64 pixel scallop and 1024 is 32 squared, so the
            // edge is a half ellipse: y = 56 in the middle, 36 where two scallops meet.
            const float u = std::fmod(x, 64.0f) - 32;
            return y < 36 || y < 36 + 20 * std::sqrt(std::max(0.0f, 1 - u * u / 1024));
        };
        p.paint(scallops, [](float, float y) { return mix(hex(0xa3142a), hex(0x5c0812), y / 64); });
        // Keeps the points that leave the shape when moved down by 5, a band 5 pixels high that
        // follows the curve; in the middle of a scallop it covers y 51 to 56.
        p.fill([&](float x, float y) { return scallops(x, y) && !scallops(x, y + 5); },
               hex(0xf0c04a));
        out.push_back(std::move(p));
    }
    {  // A soft cloud of five puffs.
        Picture p("cloud", 256, 128);
        // Centre x, centre y and radius of each puff. The shade depends on the height in the whole
        // picture and not in the puff, so overlapping puffs blend into one cloud without visible
        // outlines.
        const float puffs[][3] = {
            {60, 80, 44}, {110, 56, 52}, {165, 62, 46}, {205, 84, 38}, {128, 80, 44}};
        for (const auto& f : puffs)
            p.paint(ellipse(f[0], f[1], f[2], f[2] * 0.9f), [](float, float y) {
                return mix(hex(0xffffff), hex(0xc9dcf2), (y - 30) / 98);
            });
        out.push_back(std::move(p));
    }
    {  // The sky behind the clouds: a soft vertical gradient, stretched over the screen.
        Picture p("sky", 32, 32);
        p.paint(box(0, 0, 32, 32),
                [](float, float y) { return mix(hex(0xbfe3fa), hex(0xeaf6ff), y / 32); });
        out.push_back(std::move(p));
    }
    {  // A pointing hand: palm, curled fingers and the index finger up.
        Picture p("hand", 96, 128);
        const Rgba skin = hex(0xf6c9a0), shade = hex(0xd99a6c);
        // Each part is painted in the darker shade first and then 2 pixels smaller in skin colour,
        // which leaves an outline. The palm comes after the index finger and covers the outline at
        // its foot.
        p.fill(box(36, 4, 56, 70, 10), shade);
        p.fill(box(38, 6, 54, 68, 8), skin);
        p.fill(box(20, 56, 80, 120, 18), shade);
        p.fill(box(22, 58, 78, 118, 16), skin);
        // Three rounded bars, 12 high and 14 apart, at y 64, 78 and 92. They reach x = 86, past
        // the palm's edge at 80, and so show as knuckles.
        for (int i = 0; i < 3; ++i)
            p.fill(box(52 + i * 0.0f, 64 + i * 14.0f, 86, 76 + i * 14.0f, 6), skin);
        p.fill(ellipse(18, 92, 10, 16), skin);
        out.push_back(std::move(p));
    }
    {  // A ring for taps and ripples.
        Picture p("ring", 128, 128);
        p.paint(ring(64, 64, 50, 60), [](float x, float y) {
            // The distance runs only from 50 to 60 here, so t is between about 0.83 and 1 and the
            // ring stays near the amber end.
            return mix(hex(0xfff4b0), hex(0xffc640), std::hypot(x - 64, y - 64) / 60);
        });
        out.push_back(std::move(p));
    }
    {  // A four-pointed sparkle.
        Picture p("spark", 48, 48);
        p.fill(polygon(star_points(24, 24, 23, 5, 4)), hex(0xfffbe0));
        p.fill(ellipse(24, 24, 5, 5), hex(0xffffff));
        out.push_back(std::move(p));
    }
    {  // A gold star and the empty place of one.
        Picture p("star", 128, 128);
        // Used for the full and the empty star alike, so the two outlines match exactly when one
        // is laid over the other.
        const auto pts = star_points(64, 68, 62, 26, 5);
        p.fill(polygon(pts), hex(0xc98a12));
        p.paint(polygon(star_points(64, 68, 54, 22, 5)),
                [](float, float y) { return mix(hex(0xfff07a), hex(0xf3a81c), y / 128); });
        out.push_back(std::move(p));
        Picture e("star_empty", 128, 128);
        e.fill(polygon(pts), hex(0x8a7f74, 0.9f));
        e.fill(polygon(star_points(64, 68, 50, 21, 5)), hex(0xd9d2c8, 0.9f));
        out.push_back(std::move(e));
    }
    {  // A speaker and one sound wave.
        Picture p("speaker", 96, 96);
        // The box and the cone overlap between x 30 and 36; the colour is opaque, so the overlap
        // closes the seam without showing.
        p.fill(box(14, 34, 36, 62, 3), hex(0x2f6fb3));
        p.fill(polygon({{30, 36}, {62, 12}, {62, 84}, {30, 60}}), hex(0x2f6fb3));
        out.push_back(std::move(p));
        Picture w("wave", 32, 64);
        w.fill(
            [](float x, float y) {
                // The circle's centre lies 20 pixels left of the picture, so only a piece of the
                // band is visible: an arc bulging to the right, from x = 18 to 26 at mid height.
                const float d = std::hypot(x + 20, y - 32);
                return d >= 38 && d <= 46 && x > 0;
            },
            hex(0x2f6fb3));
        out.push_back(std::move(w));
    }
    {  // The start crystal: a cut gem in blues, and a glow behind it.
        Picture p("crystal", 128, 192);
        // The dark outline shape goes first. The four facets on top meet at (64, 64) and stop
        // short of its edge, which leaves a dark rim, and the white glint is painted last.
        p.fill(polygon({{64, 4}, {124, 64}, {64, 188}, {4, 64}}), hex(0x1f6fa8));
        p.fill(polygon({{64, 10}, {116, 64}, {64, 64}}), hex(0x9fe6ff));
        p.fill(polygon({{64, 10}, {12, 64}, {64, 64}}), hex(0x63c7f2));
        p.fill(polygon({{12, 64}, {64, 64}, {64, 180}}), hex(0x2e95d1));
        p.fill(polygon({{116, 64}, {64, 64}, {64, 180}}), hex(0x4fb4e6));
        p.fill(polygon({{40, 40}, {52, 28}, {58, 46}}), hex(0xffffff, 0.85f));
        out.push_back(std::move(p));
        Picture g("glow", 128, 128);
        g.paint(ellipse(64, 64, 63, 63), [](float x, float y) {
            const float d = std::hypot(x - 64, y - 64) / 63;
            // Alpha falls with the square of the distance from the rim: 1 in the centre, 0.25 half
            // way, 0 at the edge, so the glow has no visible border.
            return hex(0xbff2ff, std::pow(1 - d, 2.0f));
        });
        out.push_back(std::move(g));
    }
    {  // The duck: body, head, beak, wing and eye.
        Picture b("duck_body", 128, 80);
        b.paint(ellipse(64, 44, 60, 32),
                [](float, float y) { return mix(hex(0xffe14d), hex(0xf2b418), y / 80); });
        // The tail overlaps the left end of the body and uses the darker end of the body's
        // gradient.
        b.fill(polygon({{4, 30}, {26, 20}, {22, 44}}), hex(0xf2b418));
        out.push_back(std::move(b));
        Picture h("duck_head", 64, 64);
        h.fill(ellipse(32, 32, 30, 30), hex(0xffe14d));
        out.push_back(std::move(h));
        Picture k("duck_beak", 40, 20);
        k.fill(ellipse(20, 10, 19, 8), hex(0xf28a1c));
        out.push_back(std::move(k));
        Picture w("duck_wing", 72, 40);
        w.fill(ellipse(36, 20, 34, 17), hex(0xe9a514));
        w.fill(ellipse(40, 16, 24, 9), hex(0xf7c83a));
        out.push_back(std::move(w));
        Picture e("eye", 16, 16);
        e.fill(ellipse(8, 8, 7, 7), hex(0x1c1c1c));
        e.fill(ellipse(10, 6, 2.5f, 2.5f), hex(0xffffff));
        out.push_back(std::move(e));
        Picture r("water_ripple", 128, 24);
        r.fill(ellipse(64, 12, 62, 9), hex(0x7cc6e8, 0.55f));
        // Both ellipses are translucent and add up where they overlap: 0.6 + 0.55 * 0.4 = 0.82
        // alpha in the middle, 0.55 in the outer band.
        r.fill(ellipse(64, 12, 46, 5), hex(0xbfe8f7, 0.6f));
        out.push_back(std::move(r));
    }
    {  // The dragonfly: a segmented body, a head and glassy wings.
        Picture b("dragonfly_body", 24, 128);
        for (int i = 0; i < 8; ++i)
            b.fill(ellipse(12, 10 + i * 15.0f, 7 - i * 0.4f, 9),
                   i % 2 ? hex(0x1c8f73) : hex(0x25b08c));
        out.push_back(std::move(b));
        Picture h("dragonfly_head", 32, 32);
        h.fill(ellipse(16, 16, 15, 13), hex(0x156b8a));
        h.fill(ellipse(9, 12, 5, 5), hex(0x9be3ff));
        h.fill(ellipse(23, 12, 5, 5), hex(0x9be3ff));
        out.push_back(std::move(h));
        Picture w("dragonfly_wing", 112, 28);
        w.paint(ellipse(56, 14, 54, 12), [](float x, float) {
            return mix(hex(0xe6f7ff, 0.75f), hex(0xa6dcf0, 0.55f), x / 112);
        });
        out.push_back(std::move(w));
    }
    {  // A hall item's card and its warm halo.
        Picture c("card", 256, 160);
        // The inner card is inset by 6 on each side with a smaller corner radius, which leaves a
        // brown frame.
        c.fill(box(0, 0, 256, 160, 24), hex(0xb5793c));
        c.paint(box(6, 6, 250, 154, 20),
                [](float, float y) { return mix(hex(0xfff3d6), hex(0xf5d59a), y / 160); });
        out.push_back(std::move(c));
        Picture h("halo", 128, 128);
        h.paint(ellipse(64, 64, 63, 63), [](float x, float y) {
            const float d = std::hypot(x - 64, y - 64) / 63;
            return hex(0xffd25a, 0.9f * std::pow(1 - d, 1.5f));
        });
        out.push_back(std::move(h));
    }
    return out;
}

}  // namespace

// Returns 2 for wrong arguments, 1 when the surface or the PNG fails, 0 otherwise. The folder must
// exist, as nothing here creates it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelumo-skeleton-art OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<Picture> pictures = draw_all();
    // Shelf packing, tallest first, 2 pixels apart.
    std::vector<std::size_t> order(pictures.size());
    // Indices are sorted in place of the pictures, so places can be stored by picture number and
    // the JSON keeps the drawing order. The stable sort leaves pictures of equal height in drawing
    // order, which keeps the layout the same on every run.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pictures[a].h > pictures[b].h; });
    const int atlas_w = 512, gap = 2;
    std::vector<std::array<int, 2>> at(pictures.size());
    int x = 0, y = 0, shelf = 0;
    for (std::size_t i : order) {
        const Picture& p = pictures[i];
        // The panel and the crystal take x up to 260 with their gaps; the card would end at 516,
        // past 512, so it opens a new shelf at y = 256 + 2. No picture may be wider than the
        // atlas, since a new shelf would not make room for it.
        if (x + p.w > atlas_w) {
            x = 0;
            y += shelf + gap;
            shelf = 0;
        }
        at[i] = {x, y};
        x += p.w + gap;
        // With the tallest first, the first picture on a shelf sets its height and the later ones
        // fit under it.
        shelf = std::max(shelf, p.h);
    }
    // Doubles up to the first power of two that holds the last shelf: the present pictures need
    // 908 rows and get 1024.
    int atlas_h = 1;
    while (atlas_h < y + shelf) atlas_h *= 2;

    // RGBA32 means red, green, blue, alpha in memory order on any machine, which the byte writes
    // below depend on.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, atlas_w, atlas_h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::fprintf(stderr, "no surface: %s\n", SDL_GetError());
        return 1;
    }
    // Clears the gaps and the unused rest to transparent. The pitch is the real length of a row in
    // bytes and may exceed 4 * width, so rows are stepped by it too.
    SDL_memset(surface->pixels, 0, static_cast<std::size_t>(surface->pitch) * atlas_h);
    nlohmann::ordered_json atlas;
    atlas["image"] = "SkeletonArt.png";
    atlas["sprites"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        for (int py = 0; py < p.h; ++py) {
            auto* row = static_cast<Uint8*>(surface->pixels) + (at[i][1] + py) * surface->pitch;
            for (int px = 0; px < p.w; ++px) {
                const Rgba c = p.px[static_cast<std::size_t>(py * p.w + px)];
                Uint8* d = row + (at[i][0] + px) * 4;
                // Rounds to the nearest step: 0.5 gives 127.5 and is stored as 128, where a plain
                // cast would cut it to 127.
                d[0] = static_cast<Uint8>(std::lround(c.r * 255));
                d[1] = static_cast<Uint8>(std::lround(c.g * 255));
                d[2] = static_cast<Uint8>(std::lround(c.b * 255));
                d[3] = static_cast<Uint8>(std::lround(c.a * 255));
            }
        }
        // The rectangle is x, y, width, height in pixels from the top left, the order in which the
        // sample test reads it.
        atlas["sprites"].push_back({{"name", p.name}, {"rect", {at[i][0], at[i][1], p.w, p.h}}});
    }
    const std::string png = dir + "/SkeletonArt.png";
    // The result is kept so that the surface can be freed once for both outcomes. The JSON is
    // written only after the PNG was saved, so a failed save does not leave a new list beside an
    // old picture.
    const bool saved = IMG_SavePNG(surface, png.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) {
        std::fprintf(stderr, "cannot write %s: %s\n", png.c_str(), IMG_GetError());
        return 1;
    }
    std::ofstream(dir + "/SkeletonArt.atlas.json") << atlas.dump(1) << "\n";
    std::printf("wrote %s (%d x %d, %zu pictures)\n", png.c_str(), atlas_w, atlas_h,
                pictures.size());
    return 0;
}
