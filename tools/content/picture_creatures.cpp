// Living things: a goose floating on the water, birds, and a child (or an elder) standing,
// reading, looking up or bowing. They face left; "flip" turns them to the right.
#include "tools/content/picture_figures_common.h"

namespace Tool::picture {
namespace {

// Strokes the current path and leaves it empty, as cairo_stroke does, so the next shape starts
// afresh. The width is measured in the space active at this call: inside a FigureSpace, 0.07 means
// 7% of the item's size, not pixels.
void stroke_with(cairo_t* cr, const Colour& c, double width, double opacity) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    set_colour(cr, c, opacity);
    cairo_stroke(cr);
}

// Expects an empty path, since cairo_arc would otherwise draw a line from the current point to the
// circle's start. The fill empties the path again, so dots can follow one another directly.
void dot(cairo_t* cr, double x, double y, double r, const Colour& c, double opacity) {
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    set_colour(cr, c, opacity);
    cairo_fill(cr);
}

}  // namespace

// Stands on the water line at "at"; "size" is its height up to the head.
void draw_goose(PictureCanvas& c, const PictureItem& it) {
    // From here to the return, y grows downwards from "at" and negative y is above it. With size
    // 0.2 on a picture 1000 pixels high, one unit is 200 pixels, so the head's centre at y = -0.86
    // lies 172 pixels above the water line.
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const double o = it.opacity;
    const auto white = paint_or(it.colours, {"#ffffff", "#e3e8ef"});
    const Colour red = paint_or(it.accents, {"#ff5a36"}).front();
    // Red feet paddling below the water.
    for (double x : {-0.02, 0.2}) {
        cairo_move_to(cr, x, 0.02);
        cairo_line_to(cr, x - 0.12, 0.13);
        cairo_curve_to(cr, x - 0.06, 0.17, x + 0.02, 0.16, x + 0.06, 0.12);
        cairo_close_path(cr);
        set_colour(cr, red, 0.7 * o);
        cairo_fill(cr);
    }
    // Ripples round the body.
    for (double r : {0.5, 0.62}) {
        // The squeeze is undone before stroking: the path built under it survives cairo_restore,
        // while the pen goes back to even scaling, so the ripple is flat but its line has the same
        // thickness all round. The angles 0.15 to 0.85 of pi pick the lower side, because y points
        // down.
        cairo_save(cr);
        cairo_scale(cr, 1, 0.12);
        cairo_arc(cr, 0.05, 0.2, r, 0.15 * kPi, 0.85 * kPi);
        cairo_restore(cr);
        stroke_with(cr, hex("#ffffff"), 0.02, 0.5 * o);
    }
    // Body and tail.
    cairo_move_to(cr, -0.3, -0.24);
    cairo_curve_to(cr, -0.42, -0.16, -0.4, 0.0, -0.2, 0.0);
    cairo_line_to(cr, 0.3, 0.0);
    cairo_curve_to(cr, 0.45, -0.02, 0.52, -0.2, 0.6, -0.42);
    cairo_curve_to(cr, 0.45, -0.36, 0.35, -0.3, 0.2, -0.3);
    cairo_curve_to(cr, 0.05, -0.32, -0.15, -0.32, -0.3, -0.24);
    cairo_close_path(cr);
    // The gradient runs from the tail's tip at -0.42 to the water line at 0, first colour on top.
    // The neck and head take that first colour too, so they match the upper body.
    set_paint(cr, white, -0.42, 0, o);
    cairo_fill(cr);
    // The folded wing.
    cairo_move_to(cr, -0.08, -0.2);
    cairo_curve_to(cr, 0.05, -0.28, 0.3, -0.3, 0.44, -0.3);
    cairo_curve_to(cr, 0.35, -0.14, 0.15, -0.08, -0.08, -0.2);
    cairo_close_path(cr);
    set_colour(cr, hex("#d5dce6"), o);
    cairo_fill(cr);
    // The curved neck raised to the sky, and the head.
    cairo_move_to(cr, -0.26, -0.2);
    cairo_curve_to(cr, -0.4, -0.42, -0.1, -0.6, -0.2, -0.84);
    stroke_with(cr, white.front(), 0.15, o);
    dot(cr, -0.21, -0.86, 0.1, white.front(), o);
    // The orange knob and beak pointing up, and the eye.
    dot(cr, -0.255, -0.935, 0.035, hex("#ff8c2a"), o);
    cairo_move_to(cr, -0.27, -0.9);
    cairo_line_to(cr, -0.42, -1.0);
    cairo_line_to(cr, -0.24, -0.95);
    cairo_close_path(cr);
    set_colour(cr, hex("#ff8c2a"), o);
    cairo_fill(cr);
    dot(cr, -0.22, -0.875, 0.018, hex("#2a2a35"), o);
}

// Centred on "at"; "size" is its wingspan (flying) or height (perched).
void draw_bird(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const double o = it.opacity;
    // An empty or unknown kind also draws the flying bird, in keeping with "flying" being the
    // first kind in the shape table.
    if (it.kind != "perched") {
        // Both wings are one open stroke from x = -0.5 to 0.5, exactly one unit, meeting at the
        // origin.
        cairo_move_to(cr, -0.5, -0.12);
        cairo_curve_to(cr, -0.35, -0.3, -0.12, -0.22, 0, 0);
        cairo_curve_to(cr, 0.12, -0.22, 0.35, -0.3, 0.5, -0.12);
        stroke_with(cr, paint_or(it.colours, {"#3a3a48"}).front(), 0.07, o);
        return;
    }
    // The first colour paints tail, body and head and the last one the belly, so a single given
    // colour serves for both.
    const auto p = paint_or(it.colours, {"#c8704a", "#f3c38a"});
    // The tail goes first so that the body ellipse covers its root.
    cairo_move_to(cr, 0.2, -0.3);
    cairo_line_to(cr, 0.52, -0.5);
    cairo_line_to(cr, 0.48, -0.32);
    cairo_close_path(cr);
    set_colour(cr, p.front(), o);
    cairo_fill(cr);
    ellipse_path(cr, 0, -0.32, 0.3, 0.22);
    set_colour(cr, p.front(), o);
    cairo_fill(cr);
    ellipse_path(cr, -0.06, -0.26, 0.18, 0.13);
    set_colour(cr, p.back(), o);
    cairo_fill(cr);
    dot(cr, -0.22, -0.55, 0.15, p.front(), o);
    cairo_move_to(cr, -0.35, -0.58);
    cairo_line_to(cr, -0.5, -0.54);
    cairo_line_to(cr, -0.35, -0.5);
    cairo_close_path(cr);
    set_colour(cr, hex("#f2a93b"), o);
    cairo_fill(cr);
    dot(cr, -0.26, -0.58, 0.025, hex("#1e1e28"), o);
    // Both legs are gathered in one path and stroked once after the loop. They end at y = 0, so a
    // perched bird has its feet on "at".
    for (double x : {-0.05, 0.06}) {
        cairo_move_to(cr, x, -0.12);
        cairo_line_to(cr, x, 0);
    }
    stroke_with(cr, hex("#6b4a2a"), 0.03, o);
}

// Stands on "at"; "size" is its height.
void draw_child(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const double o = it.opacity;
    // "elder" shares the one kind string with the poses, so an elder can't also read, look or bow;
    // it changes the default robe, the hair, the hem and the face instead.
    const bool elder = it.kind == "elder";
    const std::string pose = it.kind.empty() ? "stand" : it.kind;
    // The two lists need their type spelled out because a bare braced list can't be an operand of
    // the conditional operator.
    const auto robe =
        paint_or(it.colours, elder ? std::initializer_list<const char*>{"#5d7fa8", "#3f5f86"}
                                   : std::initializer_list<const char*>{"#ef7b5a", "#cc5a3c"});
    const Colour belt = paint_or(it.accents, {"#f4d35e"}).front();
    const Colour skin = hex("#ffd9b8");
    const Colour hair = elder ? hex("#d8d8dc") : hex("#2b2323");
    // The elder's robe almost reaches the ground, so the legs are left out. The child's ends at
    // -0.2, just below the top of the legs at -0.22, and being painted later it hides where they
    // begin.
    const double hem = elder ? -0.04 : -0.2;
    // Legs and shoes below the robe.
    if (!elder) {
        for (double x : {-0.08, 0.08}) {
            cairo_rectangle(cr, x - 0.035, -0.22, 0.07, 0.2);
            set_colour(cr, hex("#4a4a5a"), o);
            cairo_fill(cr);
            ellipse_path(cr, x - 0.01, -0.02, 0.06, 0.025);
            set_colour(cr, hex("#2b2323"), o);
            cairo_fill(cr);
        }
    }
    // The robe, its belt and collar.
    cairo_move_to(cr, -0.16, -0.66);
    cairo_line_to(cr, 0.16, -0.66);
    cairo_curve_to(cr, 0.22, -0.5, 0.26, -0.35, 0.28, hem);
    cairo_line_to(cr, -0.28, hem);
    cairo_curve_to(cr, -0.26, -0.35, -0.22, -0.5, -0.16, -0.66);
    cairo_close_path(cr);
    set_paint(cr, robe, -0.66, hem, o);
    cairo_fill(cr);
    cairo_rectangle(cr, -0.215, -0.45, 0.43, 0.04);
    set_colour(cr, belt, o);
    cairo_fill(cr);
    cairo_move_to(cr, -0.08, -0.66);
    cairo_line_to(cr, 0.03, -0.52);
    cairo_move_to(cr, 0.08, -0.66);
    cairo_line_to(cr, 0.0, -0.56);
    stroke_with(cr, hex("#fff6e6"), 0.025, o);
    // Arms by pose: sleeves and hands.
    auto sleeve = [&](double sx, double sy, double hx, double hy) {
        // Runs from shoulder (sx, sy) to hand (hx, hy). The hand is painted second so that it sits
        // on top of the sleeve's round end.
        cairo_move_to(cr, sx, sy);
        cairo_line_to(cr, hx, hy);
        stroke_with(cr, robe.front(), 0.09, o);
        dot(cr, hx, hy, 0.04, skin, o);
    };
    if (pose == "read") {
        sleeve(-0.14, -0.62, -0.16, -0.44);
        sleeve(0.14, -0.62, 0.16, -0.44);
        // The open book comes after the arms and covers the hands holding it. Its middle points
        // lie 0.04 lower than the outer corners, which makes the fold.
        cairo_move_to(cr, 0, -0.5);
        cairo_line_to(cr, -0.2, -0.54);
        cairo_line_to(cr, -0.2, -0.4);
        cairo_line_to(cr, 0, -0.36);
        cairo_line_to(cr, 0.2, -0.4);
        cairo_line_to(cr, 0.2, -0.54);
        cairo_close_path(cr);
        set_colour(cr, hex("#fffaf0"), o);
        // Filling with preserve keeps the path for the outline stroked next.
        cairo_fill_preserve(cr);
        stroke_with(cr, hex("#b8402f"), 0.02, o);
    } else if (pose == "look") {
        sleeve(-0.14, -0.62, -0.24, -0.34);
        // The raised arm crosses to the side the figure faces; the head, painted later, hides the
        // part that passes behind it.
        sleeve(0.14, -0.62, -0.3, -0.92);
    } else if (pose == "bow" || elder) {
        // The hands are 0.04 apart with a radius of 0.04 each, so they overlap as if folded. An
        // elder always lands here.
        sleeve(-0.14, -0.62, -0.02, -0.5);
        sleeve(0.14, -0.62, 0.02, -0.5);
    } else {
        sleeve(-0.14, -0.62, -0.24, -0.34);
        sleeve(0.14, -0.62, 0.24, -0.34);
    }
    // The head: looking up, bowing or straight ahead.
    const double tilt = pose == "look" ? -0.02 : pose == "bow" ? 0.03 : 0;
    // With y downwards, a negative tilt lifts the head: looking up puts it at -0.82, bowing at
    // -0.77 and slightly forward. The hair, eyes, cheeks and mouth are placed from hx and hy, so
    // they follow.
    const double hx = pose == "bow" ? -0.03 : 0, hy = -0.8 + tilt;
    dot(cr, hx, hy, 0.14, skin, o);
    cairo_new_sub_path(cr);
    // The upper half circle, closed by a chord, forms the hair; it is a little larger than the
    // face (0.145 against 0.14) so no skin shows round it.
    cairo_arc(cr, hx, hy - 0.005, 0.145, kPi * 1.02, kPi * 1.98);
    cairo_close_path(cr);
    set_colour(cr, hair, o);
    cairo_fill(cr);
    if (elder) {
        dot(cr, hx, hy - 0.16, 0.05, hair, o);
        cairo_move_to(cr, hx - 0.06, hy + 0.08);
        cairo_curve_to(cr, hx - 0.05, hy + 0.2, hx + 0.05, hy + 0.2, hx + 0.06, hy + 0.08);
        cairo_close_path(cr);
        set_colour(cr, hair, o);
        cairo_fill(cr);
    } else {
        dot(cr, hx - 0.11, hy - 0.12, 0.05, hair, o);
        dot(cr, hx + 0.11, hy - 0.12, 0.05, hair, o);
    }
    // The eyes shift the same way as the head, which strengthens the gaze.
    const double eye_y = hy + (pose == "look" ? -0.015 : pose == "bow" ? 0.02 : 0.0);
    dot(cr, hx - 0.05, eye_y, 0.016, hex("#2b2323"), o);
    dot(cr, hx + 0.05, eye_y, 0.016, hex("#2b2323"), o);
    dot(cr, hx - 0.08, hy + 0.05, 0.03, hex("#ff9a9a"), 0.45 * o);
    dot(cr, hx + 0.08, hy + 0.05, 0.03, hex("#ff9a9a"), 0.45 * o);
    // The elder's beard fills the place of the mouth.
    if (!elder) {
        cairo_arc(cr, hx, hy + 0.04, 0.04, 0.15 * kPi, 0.85 * kPi);
        stroke_with(cr, hex("#b0503a"), 0.015, o);
    }
}

}  // namespace Tool::picture
