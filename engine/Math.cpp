/*
 * Builds rotations and 4x4 matrices and applies them to points and directions. TRS fills m column
 * by column with the translation in m[12] to m[14], and vectors are multiplied as columns, so in a
 * product the right-hand matrix acts first. Degenerate input gives a default value instead of an
 * error: LookRotation for a zero direction, Inverse for a matrix it finds singular.
 */
#include "engine/Math.h"

namespace engine {

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0) return {};
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // Up parallel to forward leaves no cross product, so the x axis stands in: both (0,1,0) give r
    // = (1,0,0) and u = (0,0,-1).
    if (r.SqrMagnitude() == 0) r = {1, 0, 0};
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f, converted to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // The branches pick a component of good size to divide by, since s is four times it. Forward
    // (0,0,-1) with up (0,1,0) has trace -1 and m11 largest: s = 4 and y = 1, a half turn.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// Scaling the columns makes the scale act before the rotation; the translation comes last. q must
// have unit length, as nothing here normalizes it. With t = (5,0,0), no rotation and a scale of 2,
// the point (1,0,0) goes to (7,0,0).
Matrix4 Matrix4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float c[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                  2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                  2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    for (int col = 0; col < 3; ++col) {
        float sc = col == 0 ? s.x : (col == 1 ? s.y : s.z);
        for (int row = 0; row < 3; ++row) r.m[col * 4 + row] = c[col * 3 + row] * sc;
        r.m[col * 4 + 3] = 0;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

// The view looks along -z, and depth after the divide runs from -1 at n to 1 at f. With n = 1 and
// f = 3 the depth row is -2, -3, so z = -3 gives 3 / 3 = 1. fovY is in degrees.
Matrix4 Matrix4::Perspective(float fovY, float aspect, float n, float f) {
    Matrix4 r;
    float t = 1.0f / std::tan(fovY * Deg2Rad * 0.5f);
    for (float& v : r.m) v = 0;
    r.At(0, 0) = t / aspect;
    r.At(1, 1) = t;
    r.At(2, 2) = -(f + n) / (f - n);
    r.At(2, 3) = -2 * f * n / (f - n);
    r.At(3, 2) = -1;
    return r;
}

Matrix4 Matrix4::Orthographic(float halfHeight, float aspect, float n, float f) {
    Matrix4 r;
    // The cells not set here keep their default, so this relies on a default Matrix4 being the
    // identity.
    r.At(0, 0) = 1.0f / (halfHeight * aspect);
    r.At(1, 1) = 1.0f / halfHeight;
    r.At(2, 2) = -2.0f / (f - n);
    r.At(2, 3) = -(f + n) / (f - n);
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, col);
            r.At(row, col) = s;
        }
    return r;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
    float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // Perspective matrices need this divide; with w = 0 the undivided values are returned.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

Vector3 Matrix4::MultiplyVector(Vector3 v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z,
            At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Matrix4 Matrix4::Inverse() const {
    // Gauss-Jordan elimination; matrices here are small and well conditioned.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = At(r, c);
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        // The largest entry left in the column becomes the pivot, which limits rounding error and
        // avoids a zero divisor when another row will do.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12f) return Matrix4{};
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        float inv = 1.0f / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                // Copied first, because the loop overwrites a[r][c] on its way.
                float f = a[r][c];
                for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
            }
    }
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.At(r, c) = a[r][c + 4];
    return out;
}

}  // namespace engine
