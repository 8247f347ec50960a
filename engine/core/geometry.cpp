/*
 * Converts colours between floats and hex or packed bytes, and builds, combines and inverts affine
 * transforms. Input that has no answer, such as malformed hex or a matrix that cannot be inverted,
 * gives nullopt. The matrix code treats (a, b) and (c, d) as the images of the x and y axes, and
 * trs() builds on rotation() in that layout.
 */
#include "engine/core/geometry.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

namespace pelumo {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Out-of-range values are clamped first, so the cast cannot wrap; 0.5 becomes 127.5 and rounds to
// 128.
std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::optional<Color> Color::from_hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha starts at 1 and keeps that value when only six digits are given.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        const int hi = hex_digit(text[2 * i]);
        const int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::to_hex() const {
    // Room for '#', eight digits and the closing null.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", to_byte(r), to_byte(g), to_byte(b),
                  to_byte(a));
    return buf;
}

std::uint32_t Color::to_rgba8() const {
    return (std::uint32_t{to_byte(r)} << 24) | (std::uint32_t{to_byte(g)} << 16) |
           (std::uint32_t{to_byte(b)} << 8) | std::uint32_t{to_byte(a)};
}

Affine2D Affine2D::rotation(float degrees) {
    const double rad = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    const float cs = static_cast<float>(std::cos(rad));
    const float sn = static_cast<float>(std::sin(rad));
    return {cs, sn, -sn, cs, 0, 0};
}

Affine2D Affine2D::trs(Vec2 t, float degrees, Vec2 s) {
    Affine2D r = rotation(degrees);
    // Scaling comes before rotation, so each rotated axis is multiplied by its own factor.
    return {r.a * s.x, r.b * s.x, r.c * s.y, r.d * s.y, t.x, t.y};
}

Affine2D Affine2D::operator*(const Affine2D& o) const {
    return {a * o.a + c * o.b,       b * o.a + d * o.b,       a * o.c + c * o.d,
            b * o.c + d * o.d,       a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

std::optional<Affine2D> Affine2D::inverse() const {
    const float det = determinant();
    // Very small scales are refused too: 1e-7 on both axes gives a determinant of 1e-14.
    if (std::fabs(det) < 1e-12f) return std::nullopt;
    const float id = 1.0f / det;
    Affine2D r;
    r.a = d * id;
    r.b = -b * id;
    r.c = -c * id;
    r.d = a * id;
    // Undoes the translation through the inverted linear part: scale 2 with tx 10 gives a = 0.5
    // and tx = -5.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

}  // namespace pelumo
