// Plain 2D geometry shared by layout, input, drawing and animation: points, rectangles,
// colours and affine transforms (2x3 matrices in the y-up layout space of the canvas).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelumo {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec2&) const = default;
    constexpr Vec2 scaled(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr float sqr_length() const { return x * x + y * y; }
    float length() const { return std::sqrt(sqr_length()); }
};

// An axis-aligned rectangle: `x`, `y` is the minimum corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Straight (not premultiplied) RGBA, each 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    constexpr bool operator==(const Color&) const = default;
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // "#rrggbb" or "#rrggbbaa" (the '#' optional); nullopt for anything else.
    static std::optional<Color> from_hex(std::string_view text);
    // "#rrggbbaa", lower case.
    std::string to_hex() const;
    std::uint32_t to_rgba8() const;  // 0xRRGGBBAA
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Affine2D translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2D scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Counter-clockwise by `degrees` (y up).
    static Affine2D rotation(float degrees);
    // TRS about the origin: translate * rotate * scale.
    static Affine2D trs(Vec2 t, float degrees, Vec2 s);
    Affine2D operator*(const Affine2D& o) const;  // this after o
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 apply_vector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float determinant() const { return a * d - b * c; }
    // nullopt when the matrix is singular (a zero scale).
    std::optional<Affine2D> inverse() const;
    bool is_axis_aligned(float eps = 1e-5f) const {
        return std::fabs(b) < eps && std::fabs(c) < eps;
    }
};

}  // namespace pelumo
