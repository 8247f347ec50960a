// pelumo-startup-art: draws the start screen's pictures (background, logo, rounded buttons, the
// dialog card and the progress bar) into the built-in content:
//
//   pelumo-startup-art content/builtin/startup
//
// Shapes are signed distances, each pixel covered by 4 x 4 samples; the same program always
// writes the same files. Button, card and bar pictures are drawn for nine-slice stretching
// (their borders are set in the bundle's bundle.json).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1 with straight alpha: r, g and b are not multiplied by a. The blend in
// Picture::fill() and the bytes written by save() both rely on this.
struct Colour {
    float r, g, b, a;
};

// Takes 0xRRGGBB: 0xf59a4a gives 245/255, 154/255 and 74/255, about 0.96, 0.60 and 0.29.
Colour rgb(unsigned v, float a = 1.0f) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

// Clamping t lets a gradient begin or end inside a shape. In button() the face starts at y = 2,
// where (2 - 10) / 140 is negative and becomes 0, the plain face colour.
Colour lerp(Colour x, Colour y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

// Distance to a rounded rectangle centred at (cx, cy) with half sizes (hx, hy) and radius r:
// negative inside.
float rounded_box(float x, float y, float cx, float cy, float hx, float hy, float r) {
    // (qx, qy) is measured from the inner box left after taking r off each half size, so r must
    // not exceed hx or hy. For the button face (half sizes 46 and 44, r 40) a point 46 right of
    // the centre has qx = 40 and qy = -4, giving 40 + 0 - 40 = 0, on the edge; the centre gives 0
    // - 4 - 40 = -44.
    const float qx = std::abs(x - cx) - (hx - r);
    const float qy = std::abs(y - cy) - (hy - r);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

using Shape = std::function<float(float, float)>;
using Paint = std::function<Colour(float, float)>;

// Pixels are stored row by row from the top and start fully transparent, so whatever no fill
// touches stays see-through in the PNG. Later fills lie over earlier ones: the order of calls is
// the order of layers.
class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), {0, 0, 0, 0}) {}

    // Paints `paint` where `shape` is negative, blended over what is there.
    void fill(const Shape& shape, const Paint& paint) {
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                int inside = 0;
                // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions. Only the
                // sign of the shape counts, so a shape need not return a true distance; the
                // slanted pages and the hills do not.
                for (int s = 0; s < 16; ++s) {
                    if (shape(x + (s % 4 + 0.5f) / 4.0f, y + (s / 4 + 0.5f) / 4.0f) < 0)
                        ++inside;
                }
                if (inside == 0)
                    continue;
                // The colour is taken once, at the pixel's centre, and coverage only scales its
                // alpha: 8 of 16 samples inside halve it.
                Colour c = paint(x + 0.5f, y + 0.5f);
                c.a *= inside / 16.0f;
                Colour& d = px_[static_cast<std::size_t>(y * w_ + x)];
                // Source-over for straight alpha, hence the division by a. On an empty pixel d.a
                // is 0 and the result is c itself, so soft edges do not darken towards black.
                const float a = c.a + d.a * (1 - c.a);
                // Fully transparent paint on an empty pixel would divide by zero below.
                if (a <= 0)
                    continue;
                d = {(c.r * c.a + d.r * d.a * (1 - c.a)) / a,
                     (c.g * c.a + d.g * d.a * (1 - c.a)) / a,
                     (c.b * c.a + d.b * d.a * (1 - c.a)) / a, a};
            }
        }
    }
    void fill(const Shape& shape, Colour c) {
        fill(shape, [c](float, float) { return c; });
    }

    bool save(const std::string& file) const {
        // RGBA32 fixes the order of the bytes in memory, whatever the machine's endianness, which
        // the writes to p[0] to p[3] need. Rows are stepped by pitch because they may be padded.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s)
            return false;
        auto* out = static_cast<unsigned char*>(s->pixels);
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const Colour& c = px_[static_cast<std::size_t>(y * w_ + x)];
                unsigned char* p = out + y * s->pitch + x * 4;
                p[0] = static_cast<unsigned char>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
                p[1] = static_cast<unsigned char>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
                p[2] = static_cast<unsigned char>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
                p[3] = static_cast<unsigned char>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
            }
        }
        const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
        SDL_FreeSurface(s);
        return ok;
    }
    int w() const { return w_; }
    int h() const { return h_; }

private:
    int w_, h_;
    std::vector<Colour> px_;
};

// A rounded button face: a darker lip below, the face with a soft top-to-bottom shade and a
// light band near the top.
Picture button(unsigned face, unsigned lip, unsigned shine) {
    // The face covers y 2 to 90 and the lip 6 to 94, so 4 pixels of lip show below. Only 12
    // columns in the middle are free of the corner curves (46 - 40 = 6 each side), so a change of
    // size or radius also concerns the nine-slice borders.
    Picture p(96, 96);
    const float r = 40;
    p.fill([r](float x, float y) { return rounded_box(x, y, 48, 50, 46, 44, r); }, rgb(lip));
    p.fill([r](float x, float y) { return rounded_box(x, y, 48, 46, 46, 44, r); },
           [face, lip](float, float y) { return lerp(rgb(face), rgb(lip), (y - 10) / 140.0f); });
    p.fill([](float x, float y) { return rounded_box(x, y, 48, 20, 32, 8, 8); }, rgb(shine, 0.35f));
    return p;
}

Picture card() {
    Picture p(160, 160);
    p.fill([](float x, float y) { return rounded_box(x, y, 80, 84, 76, 74, 56); },
           rgb(0x8a5a2b, 0.18f));
    p.fill([](float x, float y) { return rounded_box(x, y, 80, 78, 74, 72, 52); }, rgb(0xfff8ea));
    p.fill(
        [](float x, float y) {
            // max(a, -b) cuts b out of a, leaving a band 4 pixels wide. The radii shrink by the
            // same 4 as the half sizes, which keeps both corner centres together and the band even
            // around the corners.
            return std::max(rounded_box(x, y, 80, 78, 68, 66, 46),
                            -rounded_box(x, y, 80, 78, 64, 62, 42));
        },
        rgb(0xf2c48d, 0.8f));
    return p;
}

Picture bar(unsigned from, unsigned to, bool groove) {
    Picture p(64, 40);
    if (groove)
        p.fill([](float x, float y) { return rounded_box(x, y, 32, 20, 31, 19, 19); },
               rgb(0xe8d3b4));
    p.fill(
        [groove](float x, float y) {
            // The groove's channel is inset 3 pixels from its rim, while the fill picture takes
            // the rim's full 31 x 19. With the radius equal to the half height the ends are half
            // circles.
            return rounded_box(x, y, 32, 20, groove ? 28 : 31, groove ? 16 : 19, groove ? 16 : 19);
        },
        [from, to](float, float y) { return lerp(rgb(from), rgb(to), y / 40.0f); });
    if (!groove)
        p.fill([](float x, float y) { return rounded_box(x, y, 32, 11, 24, 4, 4); },
               rgb(0xffffff, 0.35f));
    return p;
}

// A round seal: an orange disc with a cream ring, and an open book with a red bookmark.
Picture logo() {
    Picture p(360, 360);
    p.fill([](float x, float y) { return circle(x, y, 180, 186, 170); }, rgb(0xb5541c, 0.35f));
    p.fill([](float x, float y) { return circle(x, y, 180, 178, 168); },
           [](float, float y) { return lerp(rgb(0xf7a552), rgb(0xe0702f), y / 360.0f); });
    p.fill(
        [](float x, float y) {
            return std::max(circle(x, y, 180, 178, 150), -circle(x, y, 180, 178, 140));
        },
        rgb(0xfff3dc, 0.9f));
    // Two pages, tilted up from the spine.
    const auto page = [](float side) {
        // dx is the distance outwards from the spine, so one formula serves both pages by
        // mirroring. Adding lift to y slants the page: its outer edge at dx = 114 ends up about 20
        // pixels higher than at the spine.
        return [side](float x, float y) {
            const float dx = (x - 180) * side;
            const float lift = dx * 0.18f;
            return rounded_box(dx, y + lift, 58, 196, 56, 62, 10);
        };
    };
    p.fill(page(-1), rgb(0xfffaf0));
    p.fill(page(1), rgb(0xfff4e0));
    for (int i = 0; i < 4; ++i) {
        const float yy = 160.0f + i * 24.0f;
        for (float side : {-1.0f, 1.0f}) {
            p.fill(
                [yy, side](float x, float y) {
                    const float dx = (x - 180) * side;
                    return rounded_box(dx, y + dx * 0.18f, 60, yy, 36, 4, 4);
                },
                rgb(0xc98d52, 0.8f));
        }
    }
    // Drawn after the pages, as it covers the gap between them: they begin 2 pixels either side of
    // x = 180 and the spine reaches 4.
    p.fill([](float x, float y) { return rounded_box(x, y, 180, 196, 4, 64, 3); }, rgb(0xc0682c));
    p.fill(
        [](float x, float y) {
            const float body = rounded_box(x, y, 214, 262, 10, 34, 2);
            // Negative above a V with its tip at (214, 290), so max() cuts a swallowtail into the
            // ribbon: at the middle it ends at y = 290, 5 pixels to the side at 296, the ribbon's
            // bottom.
            const float notch = -(std::abs(x - 214) * 1.2f - (y - 290));
            return std::max(body, notch);
        },
        rgb(0xd63b2f));
    return p;
}

// The start screen's backdrop: a warm sky, a soft sun, clouds and two rolling hills below.
Picture background() {
    Picture p(960, 540);
    // A constant -1 counts as inside everywhere. This opaque layer has to come first; blending
    // over it keeps alpha at 1 across the backdrop.
    p.fill([](float, float) { return -1.0f; },
           [](float, float y) { return lerp(rgb(0xfff1d6), rgb(0xffd9b0), y / 540.0f); });
    p.fill([](float x, float y) { return circle(x, y, 780, 120, 70); }, rgb(0xffc46b, 0.75f));
    p.fill([](float x, float y) { return circle(x, y, 780, 120, 96); }, rgb(0xffc46b, 0.2f));
    // y grows downwards, so the value is negative below the wave. This crest moves between y = 390
    // and 470; the nearer hill is drawn after it and hides its lower part.
    p.fill([](float x, float y) { return (430 + 40 * std::sin(x / 150.0f)) - y; }, rgb(0xb9d98c));
    p.fill([](float x, float y) { return (470 + 30 * std::sin(x / 110.0f + 2.0f)) - y; },
           rgb(0x93c372));
    for (int i = 0; i < 3; ++i) {
        const float cx = 150.0f + i * 250.0f;
        const float cy = 90.0f + (i % 2) * 40.0f;
        p.fill(
            [cx, cy](float x, float y) {
                // min() joins the three discs into one shape, so the cloud has an even 0.8 alpha;
                // separate fills would be denser where the discs overlap.
                return std::min({circle(x, y, cx, cy, 26), circle(x, y, cx + 30, cy - 10, 32),
                                 circle(x, y, cx + 62, cy, 24)});
            },
            rgb(0xffffff, 0.8f));
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelumo-startup-art OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    struct Item {
        const char* file;
        Picture picture;
    };
    // Every picture is drawn before the first is written. A failed write ends the run with 1 and
    // leaves the files already saved in place; wrong usage returns 2.
    const Item items[] = {
        {"StartBackground.png", background()},
        {"StartLogo.png", logo()},
        {"ButtonWarm.png", button(0xf59a4a, 0xc8662a, 0xffffff)},
        {"ButtonSoft.png", button(0xfff1dc, 0xe2b98a, 0xffffff)},
        {"ButtonOff.png", button(0xd9d2c7, 0xaaa195, 0xffffff)},
        {"DialogCard.png", card()},
        {"BarGroove.png", bar(0xf3e3c9, 0xf8ecd8, true)},
        {"BarFill.png", bar(0xffb25c, 0xf0802f, false)},
    };
    for (const auto& item : items) {
        if (!item.picture.save(out + "/" + item.file)) {
            std::fprintf(stderr, "cannot write %s/%s: %s\n", out.c_str(), item.file,
                         IMG_GetError());
            return 1;
        }
    }
    return 0;
}
