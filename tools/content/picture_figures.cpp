/*
 * Maps each shape's name to the function that draws it and provides the tools those functions
 * share. A caller finds an entry with find_picture_shape() and calls its draw pointer with a
 * canvas and an item; the drawer picks its colours through paint_or(), builds a cairo path, sets a
 * source and fills or strokes it. Box, ellipse, polygon and line turn fractions into pixels
 * themselves, while figures such as the goose open a FigureSpace and draw in units of their own
 * size. Filling or stroking empties the path, and the drawers count on finding it empty.
 */
#include "tools/content/picture_figures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/content/picture_figures_common.h"

namespace Tool {
namespace picture {

// The text must hold at least seven characters, as the first three pairs are read without a check.
// "#ff5a36" gives 255/255 = 1, 90/255 = 0.353 and 54/255 = 0.212, with alpha 1 because there is no
// fourth pair.
Colour hex(const char* text) {
    const std::size_t n = std::strlen(text);
    auto byte = [&](std::size_t at) {
        // The closing zero ends the string after two digits, so strtol can't run on into the next
        // pair.
        const char part[3] = {text[at], text[at + 1], 0};
        return std::strtol(part, nullptr, 16) / 255.0;
    };
    return {byte(1), byte(3), byte(5), n >= 9 ? byte(7) : 1.0};
}

std::vector<Colour> paint_or(const std::vector<Colour>& given,
                             std::initializer_list<const char*> fallback) {
    // Given colours replace the defaults as a whole and are never mixed with them. The result is
    // non-empty as long as the fallback is, which callers using front() or back() rely on.
    if (!given.empty())
        return given;
    std::vector<Colour> out;
    for (const char* c : fallback) out.push_back(hex(c));
    return out;
}

void set_colour(cairo_t* cr, const Colour& c, double opacity) {
    // The opacity multiplies the colour's own alpha: 0.5 on a half transparent colour leaves a
    // quarter.
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity);
}

FigureSpace::FigureSpace(PictureCanvas& canvas, const PictureItem& item) : cr_(canvas.cr) {
    // Paired with the cairo_restore in the destructor, so the space ends on every way out of a
    // drawer. Points pass through the steps below in reverse: scaled, then turned, then moved.
    cairo_save(cr_);
    cairo_translate(cr_, item.x * canvas.width, item.y * canvas.height);
    cairo_rotate(cr_, item.angle * kPi / 180);
    // The height scales both axes, so circles stay round on a wide picture. At (0.5, 0.5) with
    // size 0.2 on 1600 × 900 the origin is (800, 450) and one unit is 180 pixels. The size must
    // not be zero, since cairo rejects such a scale and its context stays in error.
    const double s = item.size * canvas.height;
    // Mirroring comes before the turn, so a flipped figure still turns clockwise.
    cairo_scale(cr_, item.flip ? -s : s, s);
}

// Only adds to the path: the scaling is undone at the end while the path stays. The new sub-path
// stops a line being drawn from an earlier shape, so several ellipses can share one fill.
void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

void rounded_box_path(cairo_t* cr, double x0, double y0, double x1, double y1, double r) {
    // The radius is held to half the shorter side: a 100 × 40 box asked for 30 gets 20 and has
    // half circles for ends.
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    // Four quarter circles, clockwise from the top right; cairo_arc itself adds the straight sides
    // between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -kPi / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, kPi / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, kPi / 2, kPi);
    cairo_arc(cr, x0 + r, y0 + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void smooth_through(cairo_t* cr, const std::vector<std::pair<double, double>>& p) {
    if (p.size() < 2)
        return;
    // The current point must already be p[0], since only the later points are added. Each control
    // point lies a sixth of the distance between a point's neighbours away from it, and at the
    // ends the point stands in for its missing neighbour. For x = 0, 6, 12 the first segment gets
    // controls at 1 and 4.
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const auto& a = p[i == 0 ? 0 : i - 1];
        const auto& b = p[i];
        const auto& c = p[i + 1];
        const auto& d = p[i + 2 < p.size() ? i + 2 : i + 1];
        cairo_curve_to(cr, b.first + (c.first - a.first) / 6, b.second + (c.second - a.second) / 6,
                       c.first - (d.first - b.first) / 6, c.second - (d.second - b.second) / 6,
                       c.first, c.second);
    }
}

// Plain shapes, in the picture's own fractions.

void draw_box(PictureCanvas& c, const PictureItem& it) {
    const double x0 = it.area[0] * c.width, y0 = it.area[1] * c.height;
    const double x1 = it.area[2] * c.width, y1 = it.area[3] * c.height;
    rounded_box_path(c.cr, x0, y0, x1, y1, it.radius * c.height);
    set_paint(c.cr, paint_or(it.colours, {"#ffffff"}), y0, y1, it.opacity);
    cairo_fill(c.cr);
}

void draw_ellipse(PictureCanvas& c, const PictureItem& it) {
    const double x0 = it.area[0] * c.width, y0 = it.area[1] * c.height;
    const double x1 = it.area[2] * c.width, y1 = it.area[3] * c.height;
    ellipse_path(c.cr, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2);
    set_paint(c.cr, paint_or(it.colours, {"#ffffff"}), y0, y1, it.opacity);
    cairo_fill(c.cr);
}

void draw_polygon(PictureCanvas& c, const PictureItem& it) {
    // Starts inside out so that the points set the gradient's range. Without points it stays
    // inverted, and set_paint then takes its flat colour branch.
    double top = c.height, bottom = 0;
    for (const auto& [x, y] : it.points) {
        cairo_line_to(c.cr, x * c.width, y * c.height);
        top = std::min(top, y * c.height);
        bottom = std::max(bottom, y * c.height);
    }
    cairo_close_path(c.cr);
    set_paint(c.cr, paint_or(it.colours, {"#ffffff"}), top, bottom, it.opacity);
    cairo_fill(c.cr);
}

void draw_line(PictureCanvas& c, const PictureItem& it) {
    for (const auto& [x, y] : it.points) cairo_line_to(c.cr, x * c.width, y * c.height);
    cairo_set_line_width(c.cr, it.width * c.height);
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c.cr, CAIRO_LINE_JOIN_ROUND);
    set_colour(c.cr, paint_or(it.colours, {"#000000"}).front(), it.opacity);
    cairo_stroke(c.cr);
}

}  // namespace picture

void set_paint(cairo_t* cr, const std::vector<Colour>& colours, double y0, double y1,
               double opacity) {
    // The list must not be empty. An empty or inverted range also gives the flat first colour.
    if (colours.size() == 1 || y1 <= y0) {
        picture::set_colour(cr, colours.front(), opacity);
        return;
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        // Stops are spread evenly, so three colours sit at 0, 0.5 and 1. Beyond the range cairo
        // continues the end colours.
        cairo_pattern_add_color_stop_rgba(g, static_cast<double>(i) / (colours.size() - 1), c.r,
                                          c.g, c.b, c.a * opacity);
    }
    cairo_set_source(cr, g);
    // The context holds its own reference by now, so this only gives up the local one.
    cairo_pattern_destroy(g);
}

const std::vector<PictureShape>& picture_shapes() {
    using namespace picture;
    // The key lists are copied into the static table, which is built on the first call and stays
    // unchanged, so pointers to its entries remain valid.
    const std::vector<std::string> figure = {"at", "size", "color", "flip", "angle", "opacity"};
    auto with = [&](std::vector<std::string> extra) {
        auto keys = figure;
        keys.insert(keys.end(), extra.begin(), extra.end());
        return keys;
    };
    const std::vector<std::string> scatter = {"area", "count", "seed", "color", "size", "opacity"};
    const std::vector<std::string> band = {"at",    "size", "color",  "accent",
                                           "count", "seed", "opacity"};
    static const std::vector<PictureShape> shapes = {
        {"box", {"area", "color", "radius", "opacity"}, {}, draw_box},
        {"ellipse", {"area", "color", "opacity"}, {}, draw_ellipse},
        {"polygon", {"points", "color", "opacity"}, {}, draw_polygon},
        {"line", {"points", "color", "width", "opacity"}, {}, draw_line},
        {"sun", with({}), {}, draw_sun},
        {"moon", with({}), {"full", "crescent"}, draw_moon},
        {"stars", scatter, {}, draw_stars},
        {"cloud", with({}), {}, draw_cloud},
        {"mountains", band, {"peaks", "snowy"}, draw_mountains},
        {"hills", band, {}, draw_hills},
        {"water", band, {}, draw_water},
        {"ground", band, {}, draw_ground},
        {"grass", scatter, {}, draw_grass},
        {"frost", scatter, {}, draw_frost},
        {"rain", scatter, {}, draw_rain},
        {"petals", scatter, {}, draw_petals},
        {"tree", with({"accent", "seed"}), {"round", "blossom", "willow", "pine"}, draw_tree},
        {"bamboo", with({"count", "seed"}), {}, draw_bamboo},
        {"flower", with({"accent", "count"}), {}, draw_flower},
        {"house", with({"accent"}), {}, draw_house},
        {"window", with({"accent"}), {"round", "square"}, draw_window},
        {"bed", with({"accent"}), {}, draw_bed},
        {"desk", with({"accent"}), {}, draw_desk},
        {"book", with({"accent"}), {}, draw_book},
        {"scroll", with({"accent"}), {}, draw_scroll},
        {"lantern", with({"accent"}), {}, draw_lantern},
        {"boat", with({"accent"}), {"sail", "canopy"}, draw_boat},
        {"goose", with({"accent"}), {}, draw_goose},
        {"bird", with({}), {"flying", "perched"}, draw_bird},
        {"child", with({"accent"}), {"stand", "read", "look", "bow", "elder"}, draw_child},
    };
    return shapes;
}

const PictureShape* find_picture_shape(const std::string& name) {
    // Matches the exact name, case included, and yields null for an unknown one.
    for (const auto& s : picture_shapes()) {
        if (name == s.name)
            return &s;
    }
    return nullptr;
}

}  // namespace Tool
