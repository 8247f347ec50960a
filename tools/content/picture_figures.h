// The shapes a drawn picture (".pic.json", see picture_source.h) is made of: plain shapes (box,
// ellipse, polygon, line) and figures that fit the texts of the course (sun, moon, stars,
// mountains, water, a boat, a goose, a bed, a house, trees, a child…). Each shape reads the keys
// it lists and draws itself with cairo on a picture of `width` × `height` pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tool {

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

// One item of a picture, as read from its JSON object. Positions are fractions of the picture
// (x of its width, y of its height, from the top-left); sizes are fractions of its height.
struct PictureItem {
    std::string shape;
    double x = 0.5, y = 0.5;        // "at"
    double size = 0.2;              // "size"
    bool size_given = false;        // whether "size" was given (scattered shapes' own default)
    std::vector<Colour> colours;    // "color": one colour, or several for a gradient
    std::vector<Colour> accents;    // "accent": a second paint some figures use
    double area[4] = {0, 0, 1, 1};  // "area": x0, y0, x1, y1
    std::vector<std::pair<double, double>> points;  // "points"
    double width = 0.01;     // "width": a line's width, a fraction of the height
    double radius = 0;       // "radius": a box's corner radius, a fraction of the height
    double opacity = 1;      // "opacity"
    double angle = 0;        // "angle": degrees, clockwise
    int count = 0;           // "count": 0 = the shape's own default
    std::uint32_t seed = 1;  // "seed": for shapes scattered at random
    bool flip = false;       // "flip": mirrored left to right
    std::string kind;        // "kind": a figure's variant
};

struct PictureCanvas {
    cairo_t* cr;
    double width, height;
};

struct PictureShape {
    const char* name;
    // The keys besides "shape" that the shape reads ("at", "size", "color", …).
    std::vector<std::string> keys;
    // Its variants for "kind" (empty: it has none); the first is the default.
    std::vector<std::string> kinds;
    void (*draw)(PictureCanvas&, const PictureItem&);
};

// Every shape, in the order the documentation lists them.
const std::vector<PictureShape>& picture_shapes();
const PictureShape* find_picture_shape(const std::string& name);

// A vertical gradient over [y0, y1] (or the one colour) as cairo's source.
void set_paint(cairo_t* cr, const std::vector<Colour>& colours, double y0, double y1,
               double opacity = 1);

}  // namespace Tool
