/*
 * Turns an image's settings into triangles in two steps: image_shape copies what matters from the
 * component into a plain ImageShape, and build_image_mesh picks a builder by type, borders and
 * fill amount. The builders append to one LocalMesh and offset their indices by the vertices
 * already there. Positions have y up and texture coordinates v down, so each builder flips the
 * vertical axis.
 */
#include "engine/render/image_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelumo {

namespace {

constexpr float kPi = 3.14159265358979f;

// Texture coordinates of a local point of the rectangle.
Vec2 uv_at(const ImageShape& s, Vec2 p) {
    const float fx = s.rect.width != 0 ? (p.x - s.rect.x) / s.rect.width : 0.0f;
    const float fy = s.rect.height != 0 ? (p.y - s.rect.y) / s.rect.height : 0.0f;
    return {s.uv.x + fx * s.uv.width, s.uv.y + (1.0f - fy) * s.uv.height};
}

void add_quad(const ImageShape& s, LocalMesh& m, Rect r) {
    if (r.width <= 0 || r.height <= 0)
        return;
    const int base = static_cast<int>(m.positions.size());
    for (Vec2 p : {r.min(), Vec2{r.x, r.y + r.height}, r.max(), Vec2{r.x + r.width, r.y}}) {
        m.positions.push_back(p);
        m.uvs.push_back(uv_at(s, p));
    }
    for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(base + i);
}

// Lays a 4 x 4 grid of vertices over the rectangle and joins it into up to nine cells, so corners
// keep their size while edges and middle stretch.
void build_sliced(const ImageShape& s, LocalMesh& m) {
    const Rect& r = s.rect;
    float l = s.border_left, rt = s.border_right, b = s.border_bottom, t = s.border_top;
    // Borders shrink together when the rectangle is smaller than they are.
    if (l + rt > r.width && l + rt > 0) {
        // With width 30 and borders 20 and 40, k is 0.5: the borders become 10 and 20 and the
        // middle column vanishes.
        const float k = r.width / (l + rt);
        l *= k;
        rt *= k;
    }
    if (b + t > r.height && b + t > 0) {
        const float k = r.height / (b + t);
        b *= k;
        t *= k;
    }
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    const float sw = std::max(s.sprite_size.x, 1.0f), sh = std::max(s.sprite_size.y, 1.0f);
    // Uses the unscaled borders, unlike xs: a shrunken border still shows all of its part of the
    // sprite, only smaller.
    const float us[4] = {s.uv.x, s.uv.x + s.uv.width * (s.border_left / sw),
                         s.uv.x + s.uv.width * (1.0f - s.border_right / sw), s.uv.x + s.uv.width};
    // v runs down: the bottom row of the rectangle is the bottom of the sprite.
    const float vs[4] = {s.uv.y + s.uv.height, s.uv.y + s.uv.height * (1.0f - s.border_bottom / sh),
                         s.uv.y + s.uv.height * (s.border_top / sh), s.uv.y};
    const int base = static_cast<int>(m.positions.size());
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            m.positions.push_back({xs[i], ys[j]});
            m.uvs.push_back({us[i], vs[j]});
        }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Cells without area get no triangles, though their vertices stay so that the index
            // arithmetic below holds.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j])
                continue;
            // Vertices run row by row from the bottom, so a + 4 is the one above a. Cell i = 2, j
            // = 1 has a = base + 6 and uses 6, 10, 11 and 7.
            const int a = base + j * 4 + i;
            for (int k : {a, a + 4, a + 5, a, a + 5, a + 1}) m.indices.push_back(k);
        }
}

// Where a ray from `c` (inside or on the rectangle) leaves it.
Vec2 exit_point(const Rect& r, Vec2 c, float angle) {
    const Vec2 d{std::cos(angle), std::sin(angle)};
    float t = std::numeric_limits<float>::infinity();
    // The cosine of 90 degrees comes out tiny rather than 0. From a centre on the rectangle's
    // side, dividing by it could give distance 0 and collapse the sweep, so directions this close
    // to an axis ignore the other one.
    if (d.x > 1e-6f)
        t = std::min(t, (r.x + r.width - c.x) / d.x);
    else if (d.x < -1e-6f)
        t = std::min(t, (r.x - c.x) / d.x);
    if (d.y > 1e-6f)
        t = std::min(t, (r.y + r.height - c.y) / d.y);
    else if (d.y < -1e-6f)
        t = std::min(t, (r.y - c.y) / d.y);
    if (!std::isfinite(t))
        t = 0;
    return c + d * std::max(t, 0.0f);
}

// Builds a triangle fan from the centre c to the points where the sweep meets the outline. Expects
// an amount above 0 and below 1; build_image_mesh handles both ends itself.
void build_radial(const ImageShape& s, LocalMesh& m) {
    const Rect& r = s.rect;
    const float x0 = r.x, x1 = r.x + r.width, y0 = r.y, y1 = r.y + r.height;
    const float xm = r.x + r.width / 2, ym = r.y + r.height / 2;
    Vec2 c;
    float start = 0;  // degrees, the clockwise sweep's first direction
    float sweep = 360;
    // Wraps any origin into 0..3, negative ones too: -1 becomes 3.
    const int o = ((s.fill_origin % 4) + 4) % 4;
    switch (s.fill_method) {
        case Image::FillMethod::Radial90: {
            const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
            const float starts[4] = {90, 0, -90, 180};
            c = corners[o];
            start = starts[o];
            sweep = 90;
            break;
        }
        case Image::FillMethod::Radial180: {
            const Vec2 mids[4] = {{xm, y0}, {x0, ym}, {xm, y1}, {x1, ym}};
            const float starts[4] = {180, 90, 0, -90};
            c = mids[o];
            start = starts[o];
            sweep = 180;
            break;
        }
        default: {
            const float starts[4] = {-90, 0, 90, 180};
            c = {xm, ym};
            start = starts[o];
            sweep = 360;
            break;
        }
    }
    const float amount = std::clamp(s.fill_amount, 0.0f, 1.0f);
    const float span = amount * sweep;
    // Counter-clockwise fills start where the clockwise sweep ends and run the other way.
    const float from = s.fill_clockwise ? start - span : start - sweep;
    const float to = from + span;
    std::vector<Vec2> rim;
    rim.push_back(exit_point(r, c, from * kPi / 180));
    std::vector<std::pair<float, Vec2>> corners;
    for (Vec2 k : {Vec2{x0, y0}, Vec2{x0, y1}, Vec2{x1, y1}, Vec2{x1, y0}}) {
        const Vec2 d = k - c;
        // A corner that is itself the centre has no direction.
        if (d.length() < 1e-4f)
            continue;
        float a = std::atan2(d.y, d.x) * 180 / kPi;
        while (a < from) a += 360;
        while (a >= from + 360) a -= 360;
        // Corners at either end of the sweep are left out, as exit_point already yields them. A
        // square filled clockwise by half from the top covers -90 to 90 and keeps the corners at
        // -45 and 45, giving three triangles.
        if (a > from + 1e-3f && a < to - 1e-3f)
            corners.push_back({a, k});
    }
    std::sort(corners.begin(), corners.end(),
              [](const auto& p, const auto& q) { return p.first < q.first; });
    for (const auto& [a, k] : corners) rim.push_back(k);
    rim.push_back(exit_point(r, c, to * kPi / 180));
    const int base = static_cast<int>(m.positions.size());
    m.positions.push_back(c);
    m.uvs.push_back(uv_at(s, c));
    for (Vec2 p : rim) {
        m.positions.push_back(p);
        m.uvs.push_back(uv_at(s, p));
    }
    for (int i = 0; i + 1 < static_cast<int>(rim.size()); ++i)
        for (int k : {base, base + 1 + i, base + 2 + i}) m.indices.push_back(k);
}

}  // namespace

ImageShape image_shape(const Image& image) {
    ImageShape s;
    s.rect = image.drawn_rect();
    // Without a sprite or texture the defaults stay: the full 0..1 range and no borders, so a
    // sliced image then falls back to one quad.
    if (const auto& sprite = image.sprite(); sprite && sprite->texture) {
        const float tw = static_cast<float>(std::max(sprite->texture->width(), 1));
        const float th = static_cast<float>(std::max(sprite->texture->height(), 1));
        s.uv = Rect{sprite->rect.x / tw, sprite->rect.y / th, sprite->rect.width / tw,
                    sprite->rect.height / th};
        s.sprite_size = sprite->rect.size();
        s.border_left = sprite->border_left;
        s.border_bottom = sprite->border_bottom;
        s.border_right = sprite->border_right;
        s.border_top = sprite->border_top;
    }
    s.type = image.type();
    s.fill_method = image.fill_method();
    s.fill_origin = image.fill_origin();
    s.fill_amount = image.fill_amount();
    s.fill_clockwise = image.fill_clockwise();
    return s;
}

LocalMesh build_image_mesh(const ImageShape& s) {
    LocalMesh m;
    const Rect& r = s.rect;
    const bool bordered =
        s.border_left > 0 || s.border_right > 0 || s.border_bottom > 0 || s.border_top > 0;
    if (s.type == Image::Type::Sliced && bordered) {
        build_sliced(s, m);
        return m;
    }
    if (s.type != Image::Type::Filled) {
        add_quad(s, m, r);
        return m;
    }
    const float amount = std::clamp(s.fill_amount, 0.0f, 1.0f);
    if (amount <= 0)
        return m;
    switch (s.fill_method) {
        case Image::FillMethod::Horizontal: {
            const float w = r.width * amount;
            // Origin 1 keeps the right edge fixed, other values the left: a width of 200 filled by
            // 0.25 from origin 1 draws the last 50 units.
            add_quad(s, m, Rect{s.fill_origin == 1 ? r.x + r.width - w : r.x, r.y, w, r.height});
            break;
        }
        case Image::FillMethod::Vertical: {
            const float h = r.height * amount;
            add_quad(s, m, Rect{r.x, s.fill_origin == 1 ? r.y + r.height - h : r.y, r.width, h});
            break;
        }
        default:
            if (amount >= 1.0f)
                add_quad(s, m, r);
            else
                build_radial(s, m);
            break;
    }
    return m;
}

}  // namespace pelumo
