/*
 * Generates simple shapes as vertices and 16-bit indices, with normals and texture coordinates,
 * without calling GL. Flat shapes are put together from four-cornered faces, while round ones come
 * from turning a profile around the y axis. Both ways must give triangles the same winding
 * relative to their normals, or some shapes would show their inside. One entry point picks the
 * builder for a shape.
 */
#include "platform/sdl/Primitives.h"

#include <cmath>

namespace platform::sdl {

namespace {
constexpr float Pi = 3.14159265358979f;

// Corners must run so that the first edge crossed with the second points along the normal: for the
// box's +z face, (1,0,0) x (0,1,0) = (0,0,1). Faces share no vertices, because a box corner needs
// a different normal on each side.
void AddFace(MeshData& m, const float (&c)[4][3], float nx, float ny, float nz) {
    // Taken before the corners are added, so the indices count from this face's first vertex.
    auto base = static_cast<uint16_t>(m.vertices.size());
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back({c[i][0], c[i][1], c[i][2], nx, ny, nz, uv[i][0], uv[i][1]});
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

MeshData Box() {
    MeshData m;
    const float h = 0.5f;
    AddFace(m, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, 0, 0, 1);
    AddFace(m, {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}, 0, 0, -1);
    AddFace(m, {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}}, 1, 0, 0);
    AddFace(m, {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}, -1, 0, 0);
    AddFace(m, {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}}, 0, 1, 0);
    AddFace(m, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, 0, -1, 0);
    return m;
}

// A surface of revolution about y: `profile(t)` gives (radius, y, normal radius, normal y) for
// t from 0 (bottom) to 1 (top).
template <class Profile>
MeshData Revolve(int rings, int segments, Profile profile) {
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        float t = static_cast<float>(r) / rings;
        float pr, py, nr, ny;
        profile(t, pr, py, nr, ny);
        // The last column repeats the first position with u = 1 instead of 0; sharing the vertices
        // would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * Pi * s / segments;
            float ca = std::cos(a), sa = std::sin(a);
            m.vertices.push_back(
                {pr * ca, py, pr * sa, nr * ca, ny, nr * sa, static_cast<float>(s) / segments, t});
        }
    }
    int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // `b` lies directly above `a`. With 24 segments a row has 25 vertices, so r = 1, s = 2
            // gives a = 27, b = 52 and the triangles 27-52-28 and 28-52-53. At a pole one triangle
            // of each pair has no area, which is harmless.
            auto a = static_cast<uint16_t>(r * row + s), b = static_cast<uint16_t>(a + row);
            for (uint16_t i : {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                               static_cast<uint16_t>(b + 1)})
                m.indices.push_back(i);
        }
    return m;
}

MeshData Sphere() {
    return Revolve(16, 24, [](float t, float& pr, float& py, float& nr, float& ny) {
        // The latitude runs from -90 to 90 degrees. At t = 0.25 it is -45 degrees, giving a radius
        // of about 0.354 and y of about -0.354.
        float phi = Pi * (t - 0.5f);
        nr = std::cos(phi);
        ny = std::sin(phi);
        pr = 0.5f * nr;
        py = 0.5f * ny;
    });
}

MeshData Capsule() {
    // Two hemispheres of radius 0.5 joined by a straight part from y = -0.5 to 0.5; the two
    // rings at the joins repeat so the straight part keeps flat normals.
    constexpr int capRings = 8;
    // 17 steps make 18 rings of vertices, nine for each hemisphere.
    constexpr int rings = 2 * capRings + 1;
    return Revolve(rings, 24, [](float t, float& pr, float& py, float& nr, float& ny) {
        // t is r / 17 in floating point, so it is rounded back to the ring number; truncation
        // could land one ring short.
        int r = static_cast<int>(std::lround(t * rings));
        float phi;
        float offset;
        if (r <= capRings) {
            phi = -Pi / 2 + (Pi / 2) * r / capRings;
            offset = -0.5f;
        } else {
            // The extra 1 restarts the angle for the upper half: ring 8 ends at angle 0 and y =
            // -0.5, ring 9 begins at angle 0 and y = 0.5, and ring 17 is the pole at y = 1.
            phi = (Pi / 2) * (r - capRings - 1) / capRings;
            offset = 0.5f;
        }
        nr = std::cos(phi);
        ny = std::sin(phi);
        pr = 0.5f * nr;
        py = offset + 0.5f * ny;
    });
}

MeshData Cylinder() {
    MeshData m = Revolve(1, 24, [](float t, float& pr, float& py, float& nr, float& ny) {
        pr = 0.5f;
        py = t * 2 - 1;
        nr = 1;
        ny = 0;
    });
    // Caps as fans.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? 1.0f : -1.0f, ny = cap ? 1.0f : -1.0f;
        auto centre = static_cast<uint16_t>(m.vertices.size());
        m.vertices.push_back({0, y, 0, 0, ny, 0, 0.5f, 0.5f});
        // The rim gets vertices of its own, since a cap needs an upright normal where the side has
        // an outward one.
        for (int s = 0; s <= 24; ++s) {
            float a = 2 * Pi * s / 24;
            m.vertices.push_back({0.5f * std::cos(a), y, 0.5f * std::sin(a), 0, ny, 0,
                                  0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int s = 0; s < 24; ++s) {
            auto a = static_cast<uint16_t>(centre + 1 + s), b = static_cast<uint16_t>(a + 1);
            // The caps face opposite ways, so the order of `a` and `b` swaps to keep both fronts
            // outside.
            if (cap) {
                for (uint16_t i : {centre, b, a}) m.indices.push_back(i);
            } else {
                for (uint16_t i : {centre, a, b}) m.indices.push_back(i);
            }
        }
    }
    return m;
}

MeshData Quad() {
    MeshData m;
    // AddFace gives u = 0 to the corner at x = 0.5, so u is rewritten below from the position: x =
    // -0.5 becomes 0 and x = 0.5 becomes 1.
    AddFace(m, {{0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}, 0, 0, -1);
    // The picture reads left to right from the front (from -z, +x on the right).
    for (auto& v : m.vertices) v.u = v.px + 0.5f;
    return m;
}

MeshData Plane() {
    MeshData m;
    AddFace(m, {{-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}}, 0, 1, 0);
    return m;
}
}  // namespace

MeshData MakePrimitive(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Box:
            return Box();
        case PrimitiveShape::Sphere:
            return Sphere();
        case PrimitiveShape::Capsule:
            return Capsule();
        case PrimitiveShape::Cylinder:
            return Cylinder();
        case PrimitiveShape::Quad:
            return Quad();
        case PrimitiveShape::Plane:
            return Plane();
        case PrimitiveShape::Count:
            break;
    }
    // Count, or a value outside the enum, yields a box, so the caller gets a drawable mesh in
    // every case.
    return Box();
}

}  // namespace platform::sdl
