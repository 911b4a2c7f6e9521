#pragma once
// Plain 2D geometry for laying out and hit-testing UI: rectangles and affine maps.
#include <array>

#include "engine/Math.h"

namespace engine {

struct UiRect {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float Width() const { return xMax - xMin; }
    float Height() const { return yMax - yMin; }
    Vector2 Center() const { return {(xMin + xMax) * 0.5f, (yMin + yMax) * 0.5f}; }
    bool Contains(Vector2 p) const {
        return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
    }
};

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2 Rotate(float radians) {
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    // False when the map squashes everything onto a line or a point (a zero scale).
    bool Invert(Affine2& out) const {
        float det = Determinant();
        if (std::fabs(det) < 1e-12f) return false;
        float inv = 1.0f / det;
        out = {
            d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
        return true;
    }
};

}  // namespace engine
