// Helpers the picture shapes share: colours with defaults, a figure's own unit space, a small
// deterministic random sequence and a few path builders.
#pragma once

#include <cmath>
#include <initializer_list>

#include "tools/content/picture_figures.h"

namespace Tool::picture {

inline constexpr double kPi = 3.14159265358979323846;

Colour hex(const char* text);  // "#rrggbb" or "#rrggbbaa"; only for the shapes' own defaults

// The item's colours, or the defaults when it names none.
std::vector<Colour> paint_or(const std::vector<Colour>& given,
                             std::initializer_list<const char*> fallback);

void set_colour(cairo_t* cr, const Colour& c, double opacity = 1);

// While alive, draws in the figure's own space: the origin at the item's "at", one unit its
// "size" (of the picture's height), mirrored when it is flipped, turned by its angle.
class FigureSpace {
public:
    FigureSpace(PictureCanvas& canvas, const PictureItem& item);
    ~FigureSpace() { cairo_restore(cr_); }
    FigureSpace(const FigureSpace&) = delete;
    FigureSpace& operator=(const FigureSpace&) = delete;

private:
    cairo_t* cr_;
};

// A repeatable sequence in [0, 1) from a seed: the same picture on every machine.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 4294967296.0;
    }
    double between(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t state_;
};

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry);
void rounded_box_path(cairo_t* cr, double x0, double y0, double x1, double y1, double r);
// A smooth curve through the points (Catmull-Rom as Bézier segments), continuing the current path.
void smooth_through(cairo_t* cr, const std::vector<std::pair<double, double>>& pts);

// Shape drawers by file.
void draw_box(PictureCanvas&, const PictureItem&);
void draw_ellipse(PictureCanvas&, const PictureItem&);
void draw_polygon(PictureCanvas&, const PictureItem&);
void draw_line(PictureCanvas&, const PictureItem&);

void draw_sun(PictureCanvas&, const PictureItem&);
void draw_moon(PictureCanvas&, const PictureItem&);
void draw_stars(PictureCanvas&, const PictureItem&);
void draw_cloud(PictureCanvas&, const PictureItem&);
void draw_mountains(PictureCanvas&, const PictureItem&);
void draw_hills(PictureCanvas&, const PictureItem&);
void draw_water(PictureCanvas&, const PictureItem&);
void draw_ground(PictureCanvas&, const PictureItem&);
void draw_grass(PictureCanvas&, const PictureItem&);
void draw_frost(PictureCanvas&, const PictureItem&);
void draw_rain(PictureCanvas&, const PictureItem&);
void draw_petals(PictureCanvas&, const PictureItem&);

void draw_tree(PictureCanvas&, const PictureItem&);
void draw_bamboo(PictureCanvas&, const PictureItem&);
void draw_flower(PictureCanvas&, const PictureItem&);
void draw_house(PictureCanvas&, const PictureItem&);
void draw_window(PictureCanvas&, const PictureItem&);
void draw_bed(PictureCanvas&, const PictureItem&);
void draw_desk(PictureCanvas&, const PictureItem&);
void draw_book(PictureCanvas&, const PictureItem&);
void draw_scroll(PictureCanvas&, const PictureItem&);
void draw_lantern(PictureCanvas&, const PictureItem&);
void draw_boat(PictureCanvas&, const PictureItem&);

void draw_goose(PictureCanvas&, const PictureItem&);
void draw_bird(PictureCanvas&, const PictureItem&);
void draw_child(PictureCanvas&, const PictureItem&);

}  // namespace Tool::picture
