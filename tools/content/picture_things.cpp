// Plants, buildings and things: trees, bamboo, flowers, a house, a window, a bed, a desk, a book,
// a scroll, a lantern and a boat. Each stands on its "at" (a window and a book are centred on it,
// a lantern hangs from it) and is "size" tall.
#include "tools/content/picture_figures_common.h"

namespace Tool::picture {
namespace {

// Fills the current path with colours spread from y0 to y1, first colour at y0, in the coordinates
// in force at the call. Filling clears the path, so a shape that also needs an outline has to be
// traced again.
void fill_paint(cairo_t* cr, const std::vector<Colour>& p, double y0, double y1, double opacity) {
    set_paint(cr, p, y0, y1, opacity);
    cairo_fill(cr);
}

// Strokes and clears the current path. Callers gather many separate lines into one path and stroke
// them together, so they share one colour and overlaps are not painted twice.
void outline(cairo_t* cr, double width, double r, double g, double b, double a) {
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_stroke(cr);
}

// Draws the leaves shared by the round, blossom and willow trees as six overlapping discs. They go
// into a group that is painted once with the opacity, so the highlight and the leaves fade
// together as one picture.
void crown(cairo_t* cr, const std::vector<Colour>& p, double opacity) {
    const double blobs[][3] = {{0, -0.72, 0.26},    {-0.2, -0.58, 0.22}, {0.21, -0.6, 0.22},
                               {-0.12, -0.85, 0.2}, {0.14, -0.84, 0.19}, {0, -0.5, 0.2}};
    cairo_push_group(cr);
    for (const auto& b : blobs) {
        // Without a new sub-path, cairo would join the end of one disc to the start of the next
        // with a straight line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, b[0], b[1], b[2], 0, 2 * kPi);
    }
    // The span runs from the top of the highest disc (-0.85 - 0.2 = -1.05) to the bottom of the
    // lowest (-0.5 + 0.2 = -0.3). Opacity is left out here because it is applied to the whole
    // group at the end.
    set_paint(cr, p, -1.05, -0.3);
    cairo_fill(cr);
    // Light on the upper left of the leaves.
    cairo_set_source_rgba(cr, 1, 1, 0.85, 0.18);
    cairo_arc(cr, -0.1, -0.82, 0.14, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
}

}  // namespace

// Heights are negative going up from the foot at 0. The trunk is drawn first so that the leaves
// cover its upper end, then the kind selects the crown; pine and willow return early, and a kind
// not named here gets the plain round crown.
void draw_tree(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const std::string kind = it.kind.empty() ? "round" : it.kind;
    // The trunk, a little wider at the foot.
    cairo_move_to(cr, -0.07, 0);
    // A pine's trunk goes up to -0.8 instead of -0.6, to reach into its higher tiers.
    cairo_curve_to(cr, -0.04, -0.2, -0.05, -0.4, -0.03, kind == "pine" ? -0.8 : -0.6);
    cairo_line_to(cr, 0.03, kind == "pine" ? -0.8 : -0.6);
    cairo_curve_to(cr, 0.05, -0.4, 0.04, -0.2, 0.07, 0);
    cairo_close_path(cr);
    fill_paint(cr, paint_or(it.accents, {"#8a5a3b", "#6b4329"}), -0.6, 0, it.opacity);
    if (kind == "pine") {
        const auto p = paint_or(it.colours, {"#3f7f4f", "#285a36"});
        // Three triangles, each higher and narrower than the one before: bases at -0.25, -0.47 and
        // -0.69 with half widths 0.36, 0.28 and 0.20. Each peak rises 0.38 above its base, so the
        // tiers overlap. They form one path and share one gradient.
        for (int i = 0; i < 3; ++i) {
            const double y = -0.25 - i * 0.22, w = 0.36 - i * 0.08;
            cairo_move_to(cr, -w, y);
            cairo_line_to(cr, 0, y - 0.38);
            cairo_line_to(cr, w, y);
            cairo_close_path(cr);
        }
        fill_paint(cr, p, -1, -0.2, it.opacity);
        return;
    }
    if (kind == "willow") {
        const auto p = paint_or(it.colours, {"#a8d46f", "#6fa845"});
        crown(cr, p, it.opacity * 0.9);
        // The generator starts from the item's seed, so the same source gives the same strands.
        // Adding, removing or reordering draws changes existing pictures.
        Random rnd(it.seed);
        for (int i = 0; i < 14; ++i) {
            // Spreads 14 strands evenly from -0.36 to 0.36; dividing by 13 puts the last one
            // exactly on the right edge. Each starts at -0.7 and hangs 0.35 to 0.6, ending between
            // -0.35 and -0.1, above the ground.
            const double x = -0.36 + 0.72 * i / 13.0;
            const double len = rnd.between(0.35, 0.6);
            cairo_move_to(cr, x, -0.7);
            cairo_curve_to(cr, x + 0.06, -0.6, x + 0.03, -0.7 + len * 0.6, x - 0.02, -0.7 + len);
            outline(cr, 0.018, p.back().r, p.back().g, p.back().b, it.opacity);
        }
        return;
    }
    // The list type is spelled out because a bare braced list cannot be an operand of the
    // conditional operator.
    crown(cr,
          paint_or(it.colours, kind == "blossom"
                                   ? std::initializer_list<const char*>{"#8fc46a", "#5f9445"}
                                   : std::initializer_list<const char*>{"#7cc35a", "#3f8a3a"}),
          it.opacity);
    if (kind == "blossom") {
        Random rnd(it.seed);
        // Blossoms take the accents from the second onward, so a source can set them apart from
        // the first trunk colour. With one accent or none, an empty list is passed along with the
        // three default petal colours.
        const auto pink = paint_or(
            it.accents.size() > 1 ? std::vector<Colour>(it.accents.begin() + 1, it.accents.end())
                                  : std::vector<Colour>{},
            {"#ffc1d6", "#ff8fb3", "#ffffff"});
        for (int i = 0; i < 26; ++i) {
            // The square root spreads the dots evenly over the disc. A draw of 0.25 gives half the
            // radius, which encloses a quarter of the area; without the root the dots would crowd
            // at the centre.
            const double a = rnd.between(0, 2 * kPi), r = 0.3 * std::sqrt(rnd.next());
            const double x = r * std::cos(a), y = -0.68 + r * std::sin(a) * 0.9;
            set_colour(cr, pink[i % pink.size()], it.opacity);
            cairo_arc(cr, x, y, 0.028, 0, 2 * kPi);
            cairo_fill(cr);
        }
    }
}

void draw_bamboo(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const auto p = paint_or(it.colours, {"#8cc56b", "#4f8f3a"});
    Random rnd(it.seed);
    const int n = it.count > 0 ? it.count : 3;
    for (int i = 0; i < n; ++i) {
        // A single stem stands in the middle, and testing for it avoids dividing by zero. Three
        // stems stand at -0.15, 0 and 0.15. The lean is a sideways shift per unit of height, so
        // the foot stays in place.
        const double x = (n == 1 ? 0 : -0.15 + 0.3 * i / (n - 1)), lean = rnd.between(-0.06, 0.06);
        const double top = -rnd.between(0.8, 1.0);
        // Segments start every 0.16 but are 0.15 long, and the gap of 0.01 shows as a joint. The
        // last is cut off at the top: for a top of -0.9, the segment starting at -0.8 ends at -0.9
        // and not at -0.95.
        for (double y = 0; y > top; y -= 0.16) {
            const double y1 = std::max(top, y - 0.15);
            const double x0 = x + lean * -y, x1 = x + lean * -y1;
            cairo_move_to(cr, x0 - 0.025, y);
            cairo_line_to(cr, x1 - 0.022, y1);
            cairo_line_to(cr, x1 + 0.022, y1);
            cairo_line_to(cr, x0 + 0.025, y);
            cairo_close_path(cr);
            // The gradient is laid over each segment separately, so the shading repeats from joint
            // to joint.
            fill_paint(cr, p, y1, y, it.opacity);
        }
        // Leaves at the upper joints.
        const Colour leaf = p.back();
        for (int k = 0; k < 4; ++k) {
            // Leaves sit at 55 to 95 percent of the stem's height and alternate left and right,
            // starting on the left.
            const double y = top * rnd.between(0.55, 0.95), side = k % 2 ? 1 : -1;
            const double x0 = x + lean * -y;
            cairo_save(cr);
            cairo_translate(cr, x0, y);
            // The angle takes the sign of the side, so leaves on both sides tip downwards. The
            // move to the joint comes before the rotation, which makes the leaf turn about its own
            // base.
            cairo_rotate(cr, side * rnd.between(0.3, 0.9));
            cairo_move_to(cr, 0, 0);
            cairo_curve_to(cr, side * 0.06, -0.03, side * 0.16, -0.02, side * 0.22, 0.01);
            cairo_curve_to(cr, side * 0.15, 0.03, side * 0.06, 0.03, 0, 0);
            set_colour(cr, leaf, it.opacity);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
}

// Painted from back to front: stem, two leaves, petals, and last the yellow heart that hides the
// petals' inner ends.
void draw_flower(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const Colour stem = paint_or(it.accents, {"#4f8f3a"}).front();
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, 0.04, -0.3, -0.04, -0.55, 0, -0.78);
    outline(cr, 0.04, stem.r, stem.g, stem.b, it.opacity);
    for (int side : {-1, 1}) {
        // The two leaves join the stem at slightly different heights, -0.34 on the left and -0.26
        // on the right.
        cairo_move_to(cr, 0, -0.3 + side * 0.04);
        cairo_curve_to(cr, side * 0.1, -0.42, side * 0.22, -0.38, side * 0.26, -0.3);
        cairo_curve_to(cr, side * 0.16, -0.26, side * 0.06, -0.26, 0, -0.3 + side * 0.04);
        set_colour(cr, stem, it.opacity);
        cairo_fill(cr);
    }
    const auto p = paint_or(it.colours, {"#ff9ec4", "#e0578f"});
    const int petals = it.count > 0 ? it.count : 6;
    for (int i = 0; i < petals; ++i) {
        // Petals divide the full turn evenly, so the default six stand 60 degrees apart.
        const double a = i * 2 * kPi / petals;
        cairo_save(cr);
        cairo_translate(cr, 0, -0.82);
        cairo_rotate(cr, a);
        // The ellipse reaches from the flower's centre at 0 out to -0.24. Since the gradient is
        // set in the rotated coordinates, each petal runs from the first colour at its tip to the
        // last at the centre.
        ellipse_path(cr, 0, -0.12, 0.075, 0.12);
        fill_paint(cr, p, -0.24, 0, it.opacity);
        cairo_restore(cr);
    }
    cairo_arc(cr, 0, -0.82, 0.07, 0, 2 * kPi);
    set_colour(cr, hex("#ffd54a"), it.opacity);
    cairo_fill(cr);
}

// Works from the wall forwards and ends with the roof, whose lower edge at about -0.52 covers the
// wall's top at -0.55. Only walls and roof follow the item's colours; pillars, door and windows
// are fixed.
void draw_house(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const auto wall = paint_or(it.colours, {"#f4e6c8", "#e2cfa6"});
    const auto roof = paint_or(it.accents, {"#5a5f73", "#3c4052"});
    // Pillars and walls.
    cairo_rectangle(cr, -0.5, -0.55, 1.0, 0.55);
    fill_paint(cr, wall, -0.55, 0, it.opacity);
    cairo_rectangle(cr, -0.5, -0.55, 0.06, 0.55);
    cairo_rectangle(cr, 0.44, -0.55, 0.06, 0.55);
    set_colour(cr, hex("#a33b2c"), it.opacity);
    cairo_fill(cr);
    // A red door and two lattice windows.
    rounded_box_path(cr, -0.11, -0.34, 0.11, 0, 0.03);
    set_colour(cr, hex("#b8402f"), it.opacity);
    cairo_fill(cr);
    for (double x : {-0.32, 0.32}) {
        // The pane is filled first, which clears the path, so the same rectangle is added again
        // below to be stroked with the bars as the window's frame.
        cairo_rectangle(cr, x - 0.09, -0.42, 0.18, 0.16);
        set_colour(cr, hex("#fff2c2"), it.opacity);
        cairo_fill(cr);
        for (double k : {-0.03, 0.03}) {
            cairo_move_to(cr, x + k, -0.42);
            cairo_line_to(cr, x + k, -0.26);
        }
        cairo_move_to(cr, x - 0.09, -0.34);
        cairo_line_to(cr, x + 0.09, -0.34);
        cairo_rectangle(cr, x - 0.09, -0.42, 0.18, 0.16);
        outline(cr, 0.015, 0.45, 0.22, 0.15, it.opacity);
    }
    // The roof with its eaves turned up at both ends.
    cairo_move_to(cr, -0.78, -0.62);
    cairo_curve_to(cr, -0.62, -0.56, -0.55, -0.6, -0.45, -0.8);
    cairo_line_to(cr, 0.45, -0.8);
    cairo_curve_to(cr, 0.55, -0.6, 0.62, -0.56, 0.78, -0.62);
    cairo_curve_to(cr, 0.6, -0.5, 0.3, -0.52, 0, -0.52);
    cairo_curve_to(cr, -0.3, -0.52, -0.6, -0.5, -0.78, -0.62);
    cairo_close_path(cr);
    fill_paint(cr, roof, -0.8, -0.52, it.opacity);
    // The ridge beam overlaps the flat top of the roof at -0.8 and takes the roof's last colour,
    // the one at the eaves.
    rounded_box_path(cr, -0.5, -0.86, 0.5, -0.78, 0.03);
    set_colour(cr, roof.back(), it.opacity);
    cairo_fill(cr);
}

void draw_window(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const Colour wood = paint_or(it.colours, {"#8a5a3b"}).front();
    // Any kind other than "square", an empty one included, gives the round window.
    const bool round = it.kind != "square";
    // Only adds the outline to the current path. It is traced afresh for the wall's hole, the clip
    // and the frame, since filling and clipping each use the path up.
    auto shape = [&](double r) {
        if (round) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
        } else {
            cairo_rectangle(cr, -r, -r, 2 * r, 2 * r);
        }
    };
    // The wall around the window, with the window cut out of it.
    if (!it.accents.empty()) {
        cairo_save(cr);
        // The rectangle reaches five units each way from the centre. With the even-odd rule the
        // window inside it is enclosed twice and stays unpainted, so whatever was drawn before
        // shows through. The rule is undone by the restore.
        cairo_rectangle(cr, -5, -5, 10, 10);
        shape(0.5);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        set_colour(cr, it.accents.front(), it.opacity);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_save(cr);
    shape(0.5);
    cairo_clip(cr);
    // Bars stand at -0.5, -0.25, 0, 0.25 and 0.5 in both directions. The step is exact in binary,
    // so the end value is reached. The clip cuts the bars to the round or square opening.
    for (double k = -0.5; k <= 0.5; k += 0.25) {
        cairo_move_to(cr, k, -0.5);
        cairo_line_to(cr, k, 0.5);
        cairo_move_to(cr, -0.5, k);
        cairo_line_to(cr, 0.5, k);
    }
    outline(cr, 0.02, wood.r, wood.g, wood.b, it.opacity * 0.85);
    cairo_restore(cr);
    // The frame comes after the clip is lifted, because half of its width lies outside the
    // opening. It also covers the ends of the lattice bars.
    shape(0.5);
    outline(cr, 0.07, wood.r, wood.g, wood.b, it.opacity);
}

// Painted in layers: the wooden frame, the curtains, the mattress, the quilt with its dots and the
// pillow.
void draw_bed(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const auto wood = paint_or(it.colours, {"#a86a3f", "#7a4a2a"});
    const auto quilt = paint_or(it.accents, {"#6d8fd6", "#4a68b0"});
    // Posts, the canopy beam and the frame.
    for (double x : {-0.85, 0.8}) cairo_rectangle(cr, x, -1.0, 0.05, 1.0);
    cairo_rectangle(cr, -0.9, -1.02, 1.8, 0.07);
    rounded_box_path(cr, -0.88, -0.4, 0.88, -0.24, 0.03);
    cairo_rectangle(cr, -0.84, -0.24, 0.08, 0.24);
    cairo_rectangle(cr, 0.76, -0.24, 0.08, 0.24);
    // Posts, beam, frame and feet are filled as one path, so a single gradient runs over the bed's
    // full height.
    fill_paint(cr, wood, -1.02, 0, it.opacity);
    // Curtains tied back at the posts.
    for (int side : {-1, 1}) {
        // The curtain starts at the inner edge of its post, and subtracting side times a width
        // moves towards the middle: on the left, -0.8 becomes -0.52.
        const double x = side < 0 ? -0.8 : 0.8;
        cairo_move_to(cr, x, -0.95);
        cairo_line_to(cr, x - side * 0.28, -0.95);
        cairo_curve_to(cr, x - side * 0.12, -0.75, x - side * 0.05, -0.6, x, -0.42);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.98, 0.94, 0.86, 0.85 * it.opacity);
        cairo_fill(cr);
    }
    // Mattress, quilt and pillow.
    rounded_box_path(cr, -0.78, -0.5, 0.78, -0.38, 0.04);
    set_colour(cr, hex("#f6efe0"), it.opacity);
    cairo_fill(cr);
    // The quilt begins at -0.35, to the right of the pillow's edge at -0.42, so the pillow stays
    // uncovered.
    cairo_move_to(cr, -0.35, -0.5);
    cairo_curve_to(cr, -0.2, -0.62, 0.5, -0.62, 0.76, -0.5);
    cairo_line_to(cr, 0.78, -0.36);
    cairo_line_to(cr, -0.35, -0.36);
    cairo_close_path(cr);
    fill_paint(cr, quilt, -0.62, -0.36, it.opacity);
    for (double x = -0.2; x < 0.7; x += 0.18) {
        cairo_arc(cr, x, -0.47, 0.035, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.45 * it.opacity);
        cairo_fill(cr);
    }
    rounded_box_path(cr, -0.72, -0.6, -0.42, -0.48, 0.05);
    set_colour(cr, hex("#fff8e8"), it.opacity);
    cairo_fill(cr);
}

void draw_desk(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const auto wood = paint_or(it.colours, {"#a0643a", "#774626"});
    // The top and both legs form one path under one gradient. Their edges meet at -0.52, and the
    // legs end on the ground at 0.
    rounded_box_path(cr, -0.9, -0.62, 0.9, -0.52, 0.02);
    cairo_rectangle(cr, -0.8, -0.52, 0.07, 0.52);
    cairo_rectangle(cr, 0.73, -0.52, 0.07, 0.52);
    fill_paint(cr, wood, -0.62, 0, it.opacity);
    // Paper, an inkstone and a brush.
    cairo_rectangle(cr, -0.55, -0.66, 0.6, 0.04);
    set_colour(cr, hex("#fffaf0"), it.opacity);
    cairo_fill(cr);
    rounded_box_path(cr, 0.25, -0.7, 0.5, -0.62, 0.02);
    set_colour(cr, hex("#2f2f3a"), it.opacity);
    cairo_fill(cr);
    // The brush is stroked after the inkstone, so its raised end passes in front of it.
    cairo_move_to(cr, 0.05, -0.68);
    cairo_line_to(cr, 0.45, -0.8);
    const Colour brush = paint_or(it.accents, {"#c9a26b"}).front();
    outline(cr, 0.025, brush.r, brush.g, brush.b, it.opacity);
}

void draw_book(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const Colour cover = paint_or(it.accents, {"#b8402f"}).front();
    const Colour page = paint_or(it.colours, {"#fffaf0"}).front();
    // Draws the left half and then the right as mirror images by multiplying each x by side. The
    // page is smaller than the cover, 0.7 against 0.75 wide, which leaves a rim of cover showing.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, 0, -0.35);
        cairo_curve_to(cr, side * 0.3, -0.5, side * 0.6, -0.45, side * 0.75, -0.4);
        cairo_line_to(cr, side * 0.75, 0.4);
        cairo_curve_to(cr, side * 0.6, 0.35, side * 0.3, 0.3, 0, 0.45);
        cairo_close_path(cr);
        set_colour(cr, cover, it.opacity);
        cairo_fill_preserve(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -0.3);
        cairo_curve_to(cr, side * 0.3, -0.44, side * 0.55, -0.4, side * 0.7, -0.36);
        cairo_line_to(cr, side * 0.7, 0.34);
        cairo_curve_to(cr, side * 0.55, 0.3, side * 0.3, 0.26, 0, 0.38);
        cairo_close_path(cr);
        set_colour(cr, page, it.opacity);
        cairo_fill(cr);
        // Columns of characters, as the old books are written.
        for (int k = 1; k <= 4; ++k) {
            // Columns stand 0.23, 0.34, 0.45 and 0.56 from the spine. Each holds five short
            // dashes, from -0.22 down to 0.14, and the dashes of one page are stroked together.
            const double x = side * (0.12 + k * 0.11);
            for (double y = -0.22; y < 0.22; y += 0.09) {
                cairo_move_to(cr, x - 0.025, y);
                cairo_line_to(cr, x + 0.025, y);
            }
        }
        outline(cr, 0.03, 0.35, 0.3, 0.28, 0.6 * it.opacity);
    }
}

void draw_scroll(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const auto paper = paint_or(it.colours, {"#fbf3dc", "#efe0bb"});
    const Colour rod = paint_or(it.accents, {"#7a4a2a"}).front();
    cairo_rectangle(cr, -0.3, -0.45, 0.6, 0.9);
    set_paint(cr, paper, -0.45, 0.45, it.opacity);
    cairo_fill(cr);
    for (double y : {-0.48, 0.48}) {
        // The rods reach 0.08 beyond the paper on both sides. Their corner radius is half their
        // thickness, which makes the ends fully round.
        rounded_box_path(cr, -0.38, y - 0.035, 0.38, y + 0.035, 0.035);
        set_colour(cr, rod, it.opacity);
        cairo_fill(cr);
    }
    // Four columns run from 0.18 on the right to -0.18 on the left, with eight dashes each. A dash
    // drops 0.02 towards its right end, which gives it a slight slant.
    for (int k = 0; k < 4; ++k) {
        const double x = 0.18 - k * 0.12;
        for (double y = -0.36; y < 0.36; y += 0.1) {
            cairo_move_to(cr, x - 0.03, y);
            cairo_line_to(cr, x + 0.03, y + 0.02);
        }
    }
    outline(cr, 0.028, 0.25, 0.2, 0.18, 0.75 * it.opacity);
}

// Here y grows downwards from the hanging point at 0: cord to 0.2, body from 0.24 to 0.76, tassel
// down to 1.0. The gold caps are drawn after the body so that they overlap its top and bottom.
void draw_lantern(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const auto red = paint_or(it.colours, {"#ff5a3c", "#c8281e"});
    const Colour gold = paint_or(it.accents, {"#f2c14e"}).front();
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 0.2);
    outline(cr, 0.015, 0.3, 0.2, 0.1, it.opacity);
    ellipse_path(cr, 0, 0.5, 0.3, 0.26);
    set_paint(cr, red, 0.24, 0.76, it.opacity);
    cairo_fill(cr);
    for (double k : {-0.15, 0.0, 0.15}) {
        cairo_move_to(cr, k, 0.26);
        // The control points lie 1.8 times further out than the ends, so the side ribs bulge with
        // the body: 0.15 bends towards 0.27, inside the half width of 0.3. The middle rib stays
        // straight.
        cairo_curve_to(cr, k * 1.8, 0.4, k * 1.8, 0.6, k, 0.74);
    }
    outline(cr, 0.012, 0.6, 0.1, 0.05, 0.6 * it.opacity);
    cairo_rectangle(cr, -0.13, 0.2, 0.26, 0.06);
    cairo_rectangle(cr, -0.13, 0.74, 0.26, 0.06);
    set_colour(cr, gold, it.opacity);
    cairo_fill(cr);
    for (double k : {-0.05, 0.0, 0.05}) {
        cairo_move_to(cr, k, 0.8);
        cairo_line_to(cr, k * 1.5, 1.0);
    }
    outline(cr, 0.02, gold.r, gold.g, gold.b, it.opacity);
}

void draw_boat(PictureCanvas& c, const PictureItem& it) {
    FigureSpace space(c, it);
    cairo_t* cr = c.cr;
    const auto hull = paint_or(it.colours, {"#9a5f35", "#6b3f22"});
    const Colour cloth = paint_or(it.accents, {"#f6ecd4"}).front();
    // Its shadow on the water.
    ellipse_path(cr, 0, 0.05, 0.7, 0.06);
    cairo_set_source_rgba(cr, 0, 0.05, 0.15, 0.2 * it.opacity);
    cairo_fill(cr);
    // Only "canopy" gives the covered boat; any other kind gets a mast and two sails. The accent
    // colours the sails alone, so it has no effect on a canopy.
    if (it.kind == "canopy") {
        cairo_move_to(cr, -0.35, -0.22);
        cairo_curve_to(cr, -0.3, -0.5, 0.3, -0.5, 0.35, -0.22);
        cairo_close_path(cr);
        set_colour(cr, hex("#7d8a5a"), it.opacity);
        cairo_fill(cr);
        // Ribs stand from -0.25 to 0.25. The limit is 0.26 because adding 0.1 repeatedly is
        // inexact, and a limit of 0.25 could lose the last rib. Outer ribs are shorter: at 0.25
        // the top is -0.275, at 0.05 it is -0.375.
        for (double k = -0.25; k <= 0.26; k += 0.1) {
            cairo_move_to(cr, k, -0.22);
            cairo_line_to(cr, k * 0.8, -0.4 + std::abs(k) * 0.5);
        }
        outline(cr, 0.012, 0.3, 0.3, 0.15, 0.5 * it.opacity);
    } else {
        cairo_move_to(cr, 0, -0.18);
        cairo_line_to(cr, 0, -1.0);
        outline(cr, 0.03, 0.35, 0.22, 0.12, it.opacity);
        cairo_move_to(cr, 0.03, -0.96);
        cairo_curve_to(cr, 0.3, -0.8, 0.42, -0.5, 0.45, -0.3);
        cairo_line_to(cr, 0.03, -0.3);
        cairo_close_path(cr);
        set_colour(cr, cloth, it.opacity);
        cairo_fill(cr);
        cairo_move_to(cr, -0.03, -0.82);
        cairo_curve_to(cr, -0.2, -0.65, -0.28, -0.45, -0.3, -0.32);
        cairo_line_to(cr, -0.03, -0.32);
        cairo_close_path(cr);
        // The smaller sail behind the mast is a little fainter, which sets it apart from the main
        // one in the same colour.
        set_colour(cr, cloth, 0.85 * it.opacity);
        cairo_fill(cr);
    }
    // The hull is painted after the canopy or mast, whose lower ends at -0.22 and -0.18 lie below
    // its upper edge at -0.25 and so disappear behind it.
    cairo_move_to(cr, -0.75, -0.25);
    cairo_line_to(cr, 0.75, -0.25);
    cairo_curve_to(cr, 0.6, -0.05, 0.45, 0.02, 0.35, 0.02);
    cairo_line_to(cr, -0.35, 0.02);
    cairo_curve_to(cr, -0.45, 0.02, -0.6, -0.05, -0.75, -0.25);
    cairo_close_path(cr);
    set_paint(cr, hull, -0.25, 0.02, it.opacity);
    cairo_fill(cr);
    cairo_move_to(cr, -0.7, -0.2);
    cairo_line_to(cr, 0.7, -0.2);
    outline(cr, 0.02, 1, 0.9, 0.7, 0.35 * it.opacity);
}

}  // namespace Tool::picture
