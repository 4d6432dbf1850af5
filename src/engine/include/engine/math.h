#pragma once
// Value types shared by the game and the engine layer. No engine header here:
// game code sees only these.

#include <cmath>

namespace engine {

// A point, direction or scale in the game's left-handed space: x right, y up, z forward.
struct Vec3 {
    double x = 0, y = 0, z = 0;

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 v, double k) { return {v.x * k, v.y * k, v.z * k}; }
    friend constexpr Vec3 operator*(double k, Vec3 v) { return v * k; }
    constexpr Vec3& operator+=(Vec3 v) { return *this = *this + v; }
    friend constexpr bool operator==(Vec3, Vec3) = default;

    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // The unit vector of the same direction; the zero vector stays zero.
    Vec3 normalized() const {
        const double l = length();
        return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
    static constexpr Vec3 uniform(double k) { return {k, k, k}; }
};

// Red, green, blue and opacity, each 0..1.
struct Colour {
    double r = 1, g = 1, b = 1, a = 1;
    friend constexpr bool operator==(Colour, Colour) = default;
};

// Colours from 8-bit channels, 255 being full; the fourth is opacity.
constexpr Colour rgb(int r, int g, int b, int a = 255) { return {r / 255.0, g / 255.0, b / 255.0, a / 255.0}; }

// Lightens a colour towards white (positive amount) or darkens it towards black
// (negative amount); opacity is kept.
constexpr Colour tint(Colour c, double amount) {
    if (amount >= 0) return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
    const double k = 1 + amount;
    return {c.r * k, c.g * k, c.b * k, c.a};
}

namespace colours {
inline constexpr Colour white{1, 1, 1, 1};
inline constexpr Colour azure{0.1, 0.6, 1.0, 1};  // light enough to read on black
inline constexpr Colour orange{1.0, 0.5, 0.0, 1};
inline constexpr Colour lime{0.5, 1.0, 0.0, 1};
inline constexpr Colour red{0.9, 0.08, 0.08, 1};
}  // namespace colours

}  // namespace engine
