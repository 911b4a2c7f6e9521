/*
 * Does vector, rotation and colour arithmetic on plain values, mostly inline; operators return new
 * values, apart from the compound assignments. Rotations pass through the quaternion: angles in
 * degrees enter by AngleAxis or Euler, combine by multiplication, turn vectors with the same
 * operator and leave by EulerAngles. These formulas rely on unit length, which multiplication does
 * not restore, so the rounding drift of a long chain of products has to be removed with
 * Normalized.
 */
#pragma once
// Small value types for positions, rotations and colours, named as the game code reads them.
#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float Pi = 3.14159265358979323846f;
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;
    // Implicit, and z is dropped without notice: two Vector3 passed to Vector2::Distance are
    // measured in the xy plane.
    constexpr operator Vector2() const { return {x, y}; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        float m = Magnitude();
        // Vectors no longer than 1e-5 become zero instead of being divided by a tiny length, so
        // the result is not always a unit vector.
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: Cross(Right, Up) is Forward, Cross(Up, Right) is
    // its negative.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    // t is not clamped, unlike in Mathf::Lerp: 1.5 goes half the distance again past b.
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};
inline constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

// Rotation as a unit quaternion; Euler angles in degrees, applied z, then x, then y.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion Identity() { return {}; }
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 a = axis.Normalized();
        // Half the angle, because turning a vector uses the quaternion twice, once on each side;
        // 90 degrees about y gives y = w = 0.7071.
        float h = degrees * Deg2Rad * 0.5f, s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    static Quaternion Euler(Vector3 e) {
        return AngleAxis(e.y, {0, 1, 0}) * AngleAxis(e.x, {1, 0, 0}) * AngleAxis(e.z, {0, 0, 1});
    }
    static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
    // The right-hand factor is applied first, so a * b turns a vector by b and then by a; swapping
    // them generally gives another rotation.
    constexpr Quaternion operator*(Quaternion q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Expands q * v * inverse(q) into two cross products, which holds for unit length only. For 90
    // degrees about y and v = (0, 0, 1), t is (1.414, 0, 0), t * w adds (1, 0, 0) and the last
    // cross product adds (0, 0, -1), giving (1, 0, 0).
    Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    // Flipping the vector part inverts a unit quaternion only; other lengths would also need
    // dividing by the squared length.
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
    // Compares components, so q and its negation differ here although they are the same rotation.
    constexpr bool operator==(const Quaternion&) const = default;
    Quaternion Normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        return m > 0 ? Quaternion{x / m, y / m, z / m, w / m} : Quaternion{};
    }
    // Degrees in 0..360, as a transform reports them.
    Vector3 EulerAngles() const {
        auto wrap = [](float d) {
            d = std::fmod(d, 360.0f);
            if (d < 0) d += 360.0f;
            // A tiny negative angle plus 360 can round to 360 itself; folding the top of the range
            // to 0 keeps the result below 360.
            if (d >= 359.9995f) d = 0;
            return d;
        };
        float sinX = 2 * (w * x - y * z);
        // Rounding can push the sine just past 1, where asin would return NaN.
        sinX = std::clamp(sinX, -1.0f, 1.0f);
        float ex = std::asin(sinX), ey, ez;
        if (std::fabs(sinX) < 0.9999f) {
            ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y));
            ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z));
        } else {
            // With x near 90 or -90 degrees, y and z turn about the same axis and only their
            // combination is defined. All of it goes to y: Euler(90, 30, 10) reads back as (90,
            // 20, 0).
            ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
            ez = 0;
        }
        return {wrap(ex * Rad2Deg), wrap(ey * Rad2Deg), wrap(ez * Rad2Deg)};
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) {
        float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        // Negating b keeps its rotation but makes the path take the shorter way round.
        if (d < 0) {
            b = {-b.x, -b.y, -b.z, -b.w};
            d = -d;
        }
        // Nearly equal rotations would divide by a sine close to zero, so these are blended
        // linearly and brought back to unit length.
        if (d > 0.9995f) {
            return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                              a.w + (b.w - a.w) * t}
                .Normalized();
        }
        float th = std::acos(d), s = std::sin(th);
        // Halfway from identity to 90 degrees about y, th is 45 degrees and both weights are
        // 0.541, so y becomes 0.383, the sine of 22.5: a 45 degree turn.
        float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
        return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    }
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
};

// Column-major 4x4 matrix for the renderer and world conversions.
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4 TRS(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    static Matrix4 Orthographic(float halfHeight, float aspect, float nearZ, float farZ);
    Matrix4 operator*(const Matrix4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4 Inverse() const;
    // Columns lie one after another: At(1, 3) is m[13].
    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

namespace Mathf {
inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// lo must not exceed hi, as std::clamp requires.
inline float Clamp(float v, float lo, float hi) {
    return std::clamp(v, lo, hi);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline bool Approximately(float a, float b) {
    // The tolerance grows with the larger value but never falls below 1e-6: about 0.001 at 1000,
    // 1e-6 near zero. NaN matches nothing, and two equal infinities also fail, as their difference
    // is NaN.
    return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
}  // namespace Mathf

}  // namespace engine
