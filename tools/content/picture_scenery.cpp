// Sky and land: sun, moon, stars, clouds, mountains, hills, water, ground, and what is scattered
// over an area (grass, frost, rain, petals).
#include <algorithm>

#include "tools/content/picture_figures_common.h"

namespace Tool::picture {
namespace {

// Draws round the current origin, so a FigureSpace must be open. The strength replaces the
// colour's own alpha: full at the centre, 45% of it at 0.45 of the radius and zero at the rim, so
// the glow has no visible edge.
void radial_glow(cairo_t* cr, double r, const Colour& c, double strength) {
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, strength);
    cairo_pattern_add_color_stop_rgba(g, 0.45, c.r, c.g, c.b, strength * 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void radial_disc(cairo_t* cr, double r, const std::vector<Colour>& p, double opacity) {
    // The inner circle sits up and to the left, which places the first colour there as a highlight
    // and shades towards the last at the rim. For r = 0.5 it is centred on (-0.15, -0.15) with
    // radius 0.05.
    cairo_pattern_t* g = cairo_pattern_create_radial(-r * 0.3, -r * 0.3, r * 0.1, 0, 0, r);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A single colour gets its stop at 0, avoiding a division by zero, and fills the disc
        // evenly.
        cairo_pattern_add_color_stop_rgba(g, p.size() == 1 ? 0 : double(i) / (p.size() - 1), p[i].r,
                                          p[i].g, p[i].b, p[i].a * opacity);
    }
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

int count_or(const PictureItem& it, int fallback) {
    // Zero and negative counts both mean the default, so a positive fallback makes the result at
    // least 1.
    return it.count > 0 ? it.count : fallback;
}

// A point of the item's area in pixels.
std::pair<double, double> in_area(PictureCanvas& c, const PictureItem& it, Random& rnd) {
    // Braces evaluate left to right, so x takes the first random number and y the second. Passing
    // both as function arguments would leave that order open, and with it the repeatable picture.
    return {c.width * rnd.between(it.area[0], it.area[2]),
            c.height * rnd.between(it.area[1], it.area[3])};
}

// The scale of scattered things: "size" is their height as a fraction of the picture's.
double speck(PictureCanvas& c, const PictureItem& it, double fallback) {
    // The item's size is preset to 0.2, which suits a figure but not a speck, hence the separate
    // flag. On a picture 1000 pixels high a star's base is 8 pixels by default, where 0.2 would
    // make it 200.
    return c.height * (it.size_given ? it.size : fallback);
}

}  // namespace

void draw_sun(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    const auto p = paint_or(it.colours, {"#fff6b0", "#ffb43c"});
    // Painted from back to front: glow, rays, then the disc.
    radial_glow(c.cr, 1.1, p.back(), 0.45 * it.opacity);
    set_colour(c.cr, p.back(), 0.9 * it.opacity);
    // Twelve rays, 30 degrees apart, go into one path and are filled together after the loop. Each
    // runs from 0.6 to 0.85, which leaves a gap of about 0.1 round the disc of radius 0.5.
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        cairo_move_to(c.cr, 0.6 * std::cos(a - 0.1), 0.6 * std::sin(a - 0.1));
        cairo_line_to(c.cr, 0.85 * std::cos(a), 0.85 * std::sin(a));
        cairo_line_to(c.cr, 0.6 * std::cos(a + 0.1), 0.6 * std::sin(a + 0.1));
        cairo_close_path(c.cr);
    }
    cairo_fill(c.cr);
    radial_disc(c.cr, 0.5, p, it.opacity);
}

void draw_moon(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    const auto p = paint_or(it.colours, {"#fffbe6", "#f5dc8c"});
    radial_glow(c.cr, 1.2, p.front(), 0.35 * it.opacity);
    if (it.kind == "crescent") {
        // The group gives the disc a layer of its own, so that clearing part of it doesn't also
        // erase the sky and glow already painted.
        cairo_push_group(c.cr);
        // Fully opaque here because the item's opacity is applied once, when the layer is painted
        // back.
        radial_disc(c.cr, 0.5, p, 1);
        cairo_set_operator(c.cr, CAIRO_OPERATOR_CLEAR);
        // The bite is shifted right and up by about 0.28, leaving a crescent at the lower left,
        // about 0.34 thick at its widest.
        cairo_arc(c.cr, 0.24, -0.14, 0.44, 0, 2 * kPi);
        cairo_fill(c.cr);
        // Ending the group also brings back the drawing operator from before it, so the paint
        // below blends normally rather than clearing.
        cairo_pop_group_to_source(c.cr);
        cairo_paint_with_alpha(c.cr, it.opacity);
        return;
    }
    radial_disc(c.cr, 0.5, p, it.opacity);
    // Soft grey seas on the full moon.
    const Colour sea = p.back();
    // The patches are the disc's last colour darkened to 85%, so they suit whatever colours the
    // item names.
    cairo_set_source_rgba(c.cr, sea.r * 0.85, sea.g * 0.85, sea.b * 0.85, 0.35 * it.opacity);
    ellipse_path(c.cr, -0.15, -0.1, 0.14, 0.11);
    ellipse_path(c.cr, 0.15, 0.12, 0.1, 0.08);
    ellipse_path(c.cr, 0.05, -0.25, 0.06, 0.05);
    cairo_fill(c.cr);
}

void draw_stars(PictureCanvas& c, const PictureItem& it) {
    // The seed alone fixes the sequence. Each star takes four numbers (x, y, size, alpha), so a
    // higher count adds stars without moving the earlier ones, while adding or reordering draws
    // would change existing pictures.
    Random rnd(it.seed);
    const Colour col = paint_or(it.colours, {"#fff8d8"}).front();
    const double base = speck(c, it, 0.008);
    for (int i = 0, n = count_or(it, 24); i < n; ++i) {
        const auto [x, y] = in_area(c, it, rnd);
        const double r = base * rnd.between(0.5, 1.4);
        const double alpha = rnd.between(0.55, 1.0) * it.opacity;
        // A faint halo at a fifth of the star's alpha lies beneath it.
        set_colour(c.cr, col, alpha * 0.2);
        cairo_arc(c.cr, x, y, r * 1.3, 0, 2 * kPi);
        cairo_fill(c.cr);
        set_colour(c.cr, col, alpha);
        // Eight corners alternate between tips at 1.8 r and waists at 0.35 r, giving a slim star
        // with four points.
        cairo_move_to(c.cr, x, y - r * 1.8);
        cairo_line_to(c.cr, x + r * 0.35, y - r * 0.35);
        cairo_line_to(c.cr, x + r * 1.8, y);
        cairo_line_to(c.cr, x + r * 0.35, y + r * 0.35);
        cairo_line_to(c.cr, x, y + r * 1.8);
        cairo_line_to(c.cr, x - r * 0.35, y + r * 0.35);
        cairo_line_to(c.cr, x - r * 1.8, y);
        cairo_line_to(c.cr, x - r * 0.35, y - r * 0.35);
        cairo_close_path(c.cr);
        cairo_fill(c.cr);
    }
}

void draw_cloud(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    const auto p = paint_or(it.colours, {"#ffffff", "#dfe6f0"});
    cairo_push_group(c.cr);
    const double blobs[][3] = {
        {-0.62, 0.05, 0.3}, {-0.25, -0.18, 0.42}, {0.22, -0.12, 0.38}, {0.6, 0.06, 0.28}};
    // The blobs and the base box share one path and turn in the same direction, so the default
    // winding rule fills their union without holes.
    for (const auto& b : blobs)
        cairo_arc(c.cr, b[0], b[1], b[2], 0, 2 * kPi), cairo_close_path(c.cr);
    rounded_box_path(c.cr, -0.9, -0.05, 0.88, 0.32, 0.18);
    // The gradient starts at the top of the highest blob, -0.18 - 0.42 = -0.6. Its opacity stays
    // at 1, since the item's own is applied when the group is painted.
    set_paint(c.cr, p, -0.6, 0.32);
    cairo_fill(c.cr);
    cairo_pop_group_to_source(c.cr);
    cairo_paint_with_alpha(c.cr, it.opacity);
}

namespace {

// The ridge of a mountain range or of hills across the whole width, down to the picture's bottom.
std::vector<std::pair<double, double>> ridge(PictureCanvas& c, const PictureItem& it, int peaks,
                                             bool sharp) {
    // The points alternate between peaks and valleys from left to right, with one extra point past
    // each edge so that the range leaves the picture without a visible end. The count of peaks
    // must be at least 1, as it divides the width.
    Random rnd(it.seed);
    const double base = it.y * c.height, top = it.size * c.height;
    std::vector<std::pair<double, double>> pts;
    const double step = c.width / peaks;
    pts.push_back({-step * 0.3, base - top * rnd.between(0.2, 0.4)});
    for (int i = 0; i < peaks; ++i) {
        // A peak stays in the middle of its step and a valley within a tenth of a step of the
        // boundary, so x always increases. With 4 peaks on 1000 pixels a step is 250: the first
        // peak falls between 75 and 175, its valley between 225 and 275.
        const double x = step * (i + rnd.between(0.3, 0.7));
        // Peaks reach 65% to 100% of the item's size above the base line and valleys 15% to 45%,
        // so a valley never rises above a peak.
        pts.push_back({x, base - top * rnd.between(0.65, 1.0)});
        if (sharp || i + 1 < peaks)
            pts.push_back({step * (i + 1) + step * rnd.between(-0.1, 0.1),
                           base - top * rnd.between(0.15, 0.45)});
    }
    pts.push_back({c.width + step * 0.3, base - top * rnd.between(0.2, 0.4)});
    return pts;
}

}  // namespace

void draw_mountains(PictureCanvas& c, const PictureItem& it) {
    const auto p = paint_or(it.colours, {"#6f7fb0", "#3b4775"});
    const int peaks = count_or(it, 4);
    // Sharp mode puts a valley after the last peak too, so peaks have odd indexes and each has a
    // neighbour on both sides. The loop below depends on that.
    const auto pts = ridge(c, it, peaks, true);
    // This is the highest a peak can reach. The gradient ends at the base line, and the last
    // colour continues below it.
    const double top = it.y * c.height - it.size * c.height;
    cairo_move_to(c.cr, pts.front().first, c.height);
    for (const auto& [x, y] : pts) cairo_line_to(c.cr, x, y);
    cairo_line_to(c.cr, pts.back().first, c.height);
    cairo_close_path(c.cr);
    set_paint(c.cr, p, top, it.y * c.height, it.opacity);
    cairo_fill(c.cr);
    // The shaded face right of each peak, and snow on its tip.
    const Colour snow = paint_or(it.accents, {"#f4f7fb"}).front();
    // Four peaks give ten points, so i takes 1, 3, 5 and 7 and stops before the closing point at
    // 9.
    for (std::size_t i = 1; i + 1 < pts.size(); i += 2) {
        const auto [px, py] = pts[i];
        const auto [vx, vy] = pts[i + 1];
        cairo_move_to(c.cr, px, py);
        cairo_line_to(c.cr, vx, vy);
        cairo_line_to(c.cr, vx, c.height);
        // The shadow's lower left corner is a quarter of the way from peak to valley, so its edge
        // slants away from the summit.
        cairo_line_to(c.cr, px + (vx - px) * 0.25, c.height);
        cairo_close_path(c.cr);
        // A nearly black blue at low alpha darkens any mountain colour without needing a shade of
        // its own.
        cairo_set_source_rgba(c.cr, 0, 0, 0.1, 0.16 * it.opacity);
        cairo_fill(c.cr);
        if (it.kind == "snowy") {
            const auto [lx, ly] = pts[i - 1];
            const double k = 0.28;
            cairo_move_to(c.cr, px, py);
            // The cap's outer corners lie 28% down the two slopes, exactly on the ridge, and the
            // two inner points are higher, which makes a jagged lower edge. From a peak at (100,
            // 100) to a valley at (200, 300) the corner is (128, 156).
            cairo_line_to(c.cr, px + (vx - px) * k, py + (vy - py) * k);
            cairo_line_to(c.cr, px + (vx - px) * k * 0.5, py + (vy - py) * k * 0.8);
            cairo_line_to(c.cr, px + (lx - px) * k * 0.5, py + (ly - py) * k * 0.7);
            cairo_line_to(c.cr, px + (lx - px) * k, py + (ly - py) * k);
            cairo_close_path(c.cr);
            set_colour(c.cr, snow, it.opacity);
            cairo_fill(c.cr);
        }
    }
}

void draw_hills(PictureCanvas& c, const PictureItem& it) {
    const auto p = paint_or(it.colours, {"#9fd17a", "#5e9c48"});
    const auto pts = ridge(c, it, count_or(it, 3), false);
    cairo_move_to(c.cr, pts.front().first, c.height);
    // smooth_through() doesn't add the first point itself, so the path has to reach it here.
    cairo_line_to(c.cr, pts.front().first, pts.front().second);
    smooth_through(c.cr, pts);
    cairo_line_to(c.cr, pts.back().first, c.height);
    cairo_close_path(c.cr);
    set_paint(c.cr, p, it.y * c.height - it.size * c.height, c.height, it.opacity);
    cairo_fill(c.cr);
}

void draw_water(PictureCanvas& c, const PictureItem& it) {
    const double top = it.y * c.height;
    const auto p = paint_or(it.colours, {"#6fb3d9", "#2f6f9f"});
    cairo_rectangle(c.cr, 0, top, c.width, c.height - top);
    set_paint(c.cr, p, top, c.height, it.opacity);
    cairo_fill(c.cr);
    // A bright line along the far shore, and ripples that grow nearer the viewer.
    const Colour light = paint_or(it.accents, {"#e8f6ff"}).front();
    set_colour(c.cr, light, 0.5 * it.opacity);
    // At least one pixel, so the line doesn't fade on small pictures: a height of 200 would give
    // only 0.8.
    cairo_rectangle(c.cr, 0, top, c.width, std::max(1.0, c.height * 0.004));
    cairo_fill(c.cr);
    Random rnd(it.seed);
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0, n = count_or(it, 18); i < n; ++i) {
        // One number drives position, length, thickness and opacity together, which creates the
        // perspective. With height 1000, top 600 and depth 0.5, the ripple is at y = 808, reaches
        // 65 pixels to each side, is 4 pixels thick and has alpha 0.5.
        const double depth = rnd.next();
        const double y = top + (c.height - top) * (0.08 + 0.88 * depth);
        const double x = c.width * rnd.next();
        const double w = c.height * (0.03 + 0.07 * depth);
        cairo_set_line_width(c.cr, std::max(1.0, c.height * (0.002 + 0.004 * depth)));
        cairo_move_to(c.cr, x - w, y);
        cairo_curve_to(c.cr, x - w / 2, y - w * 0.18, x + w / 2, y - w * 0.18, x + w, y);
        set_colour(c.cr, light, (0.35 + 0.3 * depth) * it.opacity);
        cairo_stroke(c.cr);
    }
}

void draw_ground(PictureCanvas& c, const PictureItem& it) {
    const double top = it.y * c.height;
    const auto p = paint_or(it.colours, {"#b9d98a", "#7fae5a"});
    Random rnd(it.seed);
    std::vector<std::pair<double, double>> edge;
    // Seven points at sixths of the width, each moved up or down by at most 8% of the size: 16
    // pixels for size 0.2 on a height of 1000. The first and last lie on the picture's edges, so
    // no gap opens there.
    for (int i = 0; i <= 6; ++i)
        edge.push_back({c.width * (i / 6.0), top + c.height * it.size * 0.08 * rnd.between(-1, 1)});
    cairo_move_to(c.cr, 0, c.height);
    cairo_line_to(c.cr, edge.front().first, edge.front().second);
    smooth_through(c.cr, edge);
    cairo_line_to(c.cr, c.width, c.height);
    cairo_close_path(c.cr);
    set_paint(c.cr, p, top, c.height, it.opacity);
    cairo_fill(c.cr);
}

void draw_grass(PictureCanvas& c, const PictureItem& it) {
    Random rnd(it.seed);
    const auto p = paint_or(it.colours, {"#4f8f3a", "#76b852"});
    const double h = speck(c, it, 0.05);
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0, n = count_or(it, 30); i < n; ++i) {
        const auto [x, y] = in_area(c, it, rnd);
        // Tufts take the colours in turn, so one random number sequence gives the same places
        // whatever the palette.
        const Colour& col = p[i % p.size()];
        // Five blades fan out from nearly the same root. For h = 50 the outer ones start 4 pixels
        // from the middle and end 22.5 away. The chosen point is the foot, so blades can rise
        // above the item's area.
        for (int b = -2; b <= 2; ++b) {
            const double len = h * rnd.between(0.6, 1.1);
            cairo_move_to(c.cr, x + b * h * 0.08, y);
            cairo_curve_to(c.cr, x + b * h * 0.1, y - len * 0.5, x + b * h * 0.3, y - len * 0.8,
                           x + b * h * 0.45, y - len);
            cairo_set_line_width(c.cr, std::max(1.0, h * 0.09));
            set_colour(c.cr, col, it.opacity);
            cairo_stroke(c.cr);
        }
    }
}

void draw_frost(PictureCanvas& c, const PictureItem& it) {
    Random rnd(it.seed);
    const Colour col = paint_or(it.colours, {"#f2f7ff"}).front();
    const double r = speck(c, it, 0.008);
    for (int i = 0, n = count_or(it, 60); i < n; ++i) {
        const auto [x, y] = in_area(c, it, rnd);
        const double s = r * rnd.between(0.5, 1.5);
        set_colour(c.cr, col, rnd.between(0.5, 0.95) * it.opacity);
        // Every third speck is a crystal: three lines through its centre, 60 degrees apart, make
        // six arms. The rest are flat flecks, so the default 60 gives 20 crystals and 40 flecks.
        if (i % 3 == 0) {
            cairo_set_line_width(c.cr, std::max(1.0, s * 0.35));
            for (int k = 0; k < 3; ++k) {
                const double a = k * kPi / 3;
                cairo_move_to(c.cr, x - s * 1.6 * std::cos(a), y - s * 1.6 * std::sin(a));
                cairo_line_to(c.cr, x + s * 1.6 * std::cos(a), y + s * 1.6 * std::sin(a));
            }
            cairo_stroke(c.cr);
        } else {
            ellipse_path(c.cr, x, y, s * 1.4, s * 0.6);
            cairo_fill(c.cr);
        }
    }
}

void draw_rain(PictureCanvas& c, const PictureItem& it) {
    Random rnd(it.seed);
    const Colour col = paint_or(it.colours, {"#cfe3f5"}).front();
    const double len = speck(c, it, 0.05);
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
    // All drops have the same length, so the width is set once before the loop.
    cairo_set_line_width(c.cr, std::max(1.0, len * 0.06));
    for (int i = 0, n = count_or(it, 40); i < n; ++i) {
        const auto [x, y] = in_area(c, it, rnd);
        cairo_move_to(c.cr, x, y);
        // The point is the drop's upper end. A length of 50 falls 50 pixels and drifts 15 to the
        // left, so streaks can pass the area's lower edge.
        cairo_line_to(c.cr, x - len * 0.3, y + len);
        set_colour(c.cr, col, rnd.between(0.4, 0.8) * it.opacity);
        cairo_stroke(c.cr);
    }
}

void draw_petals(PictureCanvas& c, const PictureItem& it) {
    Random rnd(it.seed);
    const auto p = paint_or(it.colours, {"#f7b6c8", "#f48fb1", "#ffd6e0"});
    const double r = speck(c, it, 0.014);
    for (int i = 0, n = count_or(it, 20); i < n; ++i) {
        const auto [x, y] = in_area(c, it, rnd);
        // Saved and restored for each petal, otherwise the moves and turns would add up from one
        // to the next.
        cairo_save(c.cr);
        cairo_translate(c.cr, x, y);
        cairo_rotate(c.cr, rnd.between(0, kPi));
        const double s = r * rnd.between(0.7, 1.3);
        cairo_move_to(c.cr, -s, 0);
        // Two curves meet in points at -s and s; their uneven control points make one end fuller
        // than the other.
        cairo_curve_to(c.cr, -s * 0.4, -s * 0.8, s * 0.6, -s * 0.6, s, 0);
        cairo_curve_to(c.cr, s * 0.6, s * 0.6, -s * 0.4, s * 0.8, -s, 0);
        set_colour(c.cr, p[i % p.size()], it.opacity);
        cairo_fill(c.cr);
        cairo_restore(c.cr);
    }
}

}  // namespace Tool::picture
