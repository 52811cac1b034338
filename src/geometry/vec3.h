#pragma once

#include <cmath>

namespace orvenna {

// A point or direction in model space, three doubles in the order x, y, z.
// Default construction is the zero vector.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vec3() = default;
    constexpr Vec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    void set(double ax, double ay, double az) {
        x = ax;
        y = ay;
        z = az;
    }
};

// Componentwise a + b.
inline Vec3 sum(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Componentwise a - b.
inline Vec3 difference(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Each component times s.
inline Vec3 scaled(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
// Each component divided by s; s = 0 is not guarded.
inline Vec3 divided(const Vec3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return sum(a, b); }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return difference(a, b); }
inline Vec3 operator*(const Vec3& a, double s) { return scaled(a, s); }
inline Vec3 operator/(const Vec3& a, double s) { return divided(a, s); }
inline Vec3& operator+=(Vec3& a, const Vec3& b) { return a = sum(a, b); }
inline Vec3& operator-=(Vec3& a, const Vec3& b) { return a = difference(a, b); }

// Exact componentwise equality (0.0 equals -0.0, NaN equals nothing).
inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// x*x + y*y + z*z without the root.
inline double squaredLength(const Vec3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

// The C runtime's sqrt of the squared length.
inline double length(const Vec3& a) { return std::sqrt(squaredLength(a)); }

// The vector divided by its length; exactly (0, 0, 0) when the length is exactly 0.
// A NaN length is not 0 and divides.
inline Vec3 normalized(const Vec3& a) {
    const double len = length(a);
    if (len == 0.0) return {};
    return divided(a, len);
}

// Componentwise minimum and maximum with the tie rules of minimum/maximum in scalar.h:
// b > a ? a : b and a > b ? a : b.
inline Vec3 componentMin(const Vec3& a, const Vec3& b) {
    return {b.x > a.x ? a.x : b.x, b.y > a.y ? a.y : b.y, b.z > a.z ? a.z : b.z};
}
inline Vec3 componentMax(const Vec3& a, const Vec3& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

} // namespace orvenna
