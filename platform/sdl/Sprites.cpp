/*
 * Turns a sprite name into something the UI can draw: a shape for the shader, or a small texture
 * painted here on the CPU. Icons are signed distance fields: each primitive returns the distance
 * from a point to its edge, and Union and Subtract combine those distances. PaintIcon samples the
 * result once per pixel and turns it into alpha. Look paints a name on its first request and
 * answers later ones from _icons.
 */
#include "platform/sdl/Sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace platform::sdl {

namespace {

constexpr float Pi = 3.14159265358979f;

struct P {
    float x, y;
};
P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
P operator*(P a, float s) {
    return {a.x * s, a.y * s};
}
float Dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
float Len(P a) {
    return std::sqrt(Dot(a, a));
}
// Counter-clockwise for positive degrees, as y points up: {1, 0} turned by 90 becomes {0, 1}.
P Rot(P p, float degrees) {
    float r = degrees * Pi / 180, c = std::cos(r), s = std::sin(r);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Signed distances in icon units (the icon spans -1..1); negative inside.
float Circle(P p, P c, float r) {
    return Len(p - c) - r;
}
// A line with round ends. h is how far along a-b the nearest point lies, clamped so that points
// past an end measure to that end. The 1e-9 floor avoids dividing by zero when a equals b, which
// then acts as a circle.
float Segment(P p, P a, P b, float r) {
    P pa = p - a, ba = b - a;
    float h = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f), 0.0f, 1.0f);
    return Len(pa - ba * h) - r;
}
// Turns the point back by `degrees` so the box itself can stay axis-aligned. Rounding stays within
// `half`: with half.x 0.62 and round 0.1, q = {0.62, 0} gives 0.1 outside the shrunken box, minus
// 0.1, so 0 on the edge.
float Box(P p, P c, P half, float degrees, float round = 0) {
    P q = Rot(p - c, -degrees);
    P d{std::fabs(q.x) - half.x + round, std::fabs(q.y) - half.y + round};
    P outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return Len(outside) + std::min(std::max(d.x, d.y), 0.0f) - round;
}
// Keeps the smallest squared distance to an edge and takes one root at the end. Needs at least one
// point, and neighbouring points must differ because each edge's squared length is a divisor.
float Polygon(P p, const std::vector<P>& v) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        P e = v[j] - v[i], w = p - v[i];
        P b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // Flips the sign for each edge that crosses the point's height on one side of it; an odd
        // number of flips means inside. Winding direction does not matter.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
// A ring of radius r and half width w, kept between two angles (degrees, counter-clockwise
// from +x).
float Arc(P p, P c, float r, float w, float from, float to) {
    P q = p - c;
    float a = std::atan2(q.y, q.x) * 180 / Pi;
    auto inside = [&](float ang) {
        // Adding 720 keeps fmod's argument positive for the angles used here. From 190 to 120 is a
        // sweep of 650 mod 360 = 290 degrees, leaving a gap of 70. Angles 360 apart give a sweep
        // of 0, not a full ring.
        float t = std::fmod(ang - from + 720, 360.0f);
        return t <= std::fmod(to - from + 720, 360.0f);
    };
    if (inside(a)) return std::fabs(Len(q) - r) - w;
    // Beyond the sweep the nearest part is one of the two ends, each capped by a disc of radius w.
    auto end = [&](float ang) {
        float rad = ang * Pi / 180;
        return Len(q - P{std::cos(rad) * r, std::sin(rad) * r}) - w;
    };
    return std::min(end(from), end(to));
}
float Union(float a, float b) {
    return std::min(a, b);
}
// Negating b swaps its inside and outside, so the maximum is negative only inside a and outside b.
float Subtract(float a, float b) {
    return std::max(a, -b);
}

// Built around the origin pointing along +x, then turned and moved: `tip` is where that origin
// lands, and the sharp corner lies `size` further along `degrees`.
float Arrowhead(P p, P tip, float degrees, float size) {
    std::vector<P> v = {{size, 0}, {-size * 0.6f, size * 0.75f}, {-size * 0.6f, -size * 0.75f}};
    for (P& q : v) q = Rot(q, degrees) + tip;
    return Polygon(p, v);
}

float Sword(P p, float degrees) {
    // Drawn pointing up, then turned.
    P q = Rot(p, -degrees);
    float blade =
        Polygon(q, {{-0.1f, -0.35f}, {0.1f, -0.35f}, {0.1f, 0.62f}, {0, 0.85f}, {-0.1f, 0.62f}});
    // Guard, grip and pommel overlap their neighbours slightly, so the union shows no seams.
    float guard = Segment(q, {-0.32f, -0.38f}, {0.32f, -0.38f}, 0.07f);
    float grip = Segment(q, {0, -0.42f}, {0, -0.72f}, 0.065f);
    float pommel = Circle(q, {0, -0.8f}, 0.1f);
    return Union(Union(blade, guard), Union(grip, pommel));
}

float Icon(const std::string& name, P p) {
    if (name == "icon/refresh") {
        return Union(Arc(p, {0, 0}, 0.58f, 0.12f, 60, 350),
                     Arrowhead(p, {0.3f, 0.56f}, 170, 0.34f));
    }
    if (name == "icon/replay") {
        return Union(Arc(p, {0, 0}, 0.58f, 0.12f, 190, 120),
                     Arrowhead(p, {-0.6f, 0.22f}, 260, 0.34f));
    }
    if (name == "icon/erase") {
        // The band lies on the body's long axis and its half height of 0.31 exceeds the body's
        // 0.3, so the cut goes right through and leaves two pieces.
        float body = Box(p, {0.05f, 0.12f}, {0.62f, 0.3f}, 35, 0.1f);
        float band = Box(p, {-0.2f, -0.06f}, {0.08f, 0.31f}, 35);
        float line = Segment(p, {-0.75f, -0.72f}, {0.75f, -0.72f}, 0.06f);
        return Union(Subtract(body, band), line);
    }
    if (name == "icon/settings") {
        float gear = Circle(p, {0, 0}, 0.56f);
        // Each tooth spans radius 0.51 to 0.85, so its root is buried in the 0.56 disc.
        for (int i = 0; i < 8; ++i)
            gear =
                Union(gear, Box(p, Rot({0.68f, 0}, i * 45.0f), {0.17f, 0.13f}, i * 45.0f, 0.03f));
        return Subtract(gear, Circle(p, {0, 0}, 0.24f));
    }
    if (name == "icon/fight") return Union(Sword(p, 40), Sword(p * 1.0f, -40));
    if (name == "icon/attack") return Sword(p, -40);
    if (name == "icon/throw") {
        // Only the axe uses the turned point q; the speed lines use p and stay level.
        P q = Rot(p - P{0.1f, 0}, 30);
        float handle = Segment(q, {0, -0.75f}, {0, 0.6f}, 0.08f);
        float head = Polygon(
            q, {{0.02f, 0.62f}, {0.55f, 0.78f}, {0.62f, 0.4f}, {0.55f, 0.05f}, {0.02f, 0.25f}});
        float lines = Union(Segment(p, {-0.9f, 0.35f}, {-0.55f, 0.35f}, 0.05f),
                            Union(Segment(p, {-0.95f, 0}, {-0.5f, 0}, 0.05f),
                                  Segment(p, {-0.9f, -0.35f}, {-0.55f, -0.35f}, 0.05f)));
        return Union(Union(handle, head), lines);
    }
    if (name == "icon/hint") {
        float bulb = Circle(p, {0, 0.22f}, 0.5f);
        float neck = Box(p, {0, -0.38f}, {0.22f, 0.16f}, 0, 0.04f);
        float base = Segment(p, {-0.16f, -0.66f}, {0.16f, -0.66f}, 0.07f);
        float shine = Arc(p, {0, 0.22f}, 0.3f, 0.05f, 100, 170);
        return Subtract(Union(Union(bulb, neck), base), shine);
    }
    if (name == "icon/ink") {
        // The triangle's lower corners are about 0.496 from the disc's centre, just inside its
        // radius of 0.5, so the flanks run into the curve without a step.
        float drop = Union(Circle(p, {0, -0.25f}, 0.5f),
                           Polygon(p, {{-0.44f, -0.02f}, {0, 0.85f}, {0.44f, -0.02f}}));
        return Subtract(drop, Arc(p, {0, -0.25f}, 0.3f, 0.05f, 190, 250));
    }
    if (name == "icon/next") {
        return Union(Segment(p, {-0.65f, 0}, {0.2f, 0}, 0.14f), Arrowhead(p, {0.7f, 0}, 0, 0.45f));
    }
    if (name == "icon/shop") {
        // A shopping bag with its handle.
        float bag = Box(p, {0, -0.2f}, {0.62f, 0.55f}, 0, 0.08f);
        float handle = Arc(p, {0, 0.35f}, 0.3f, 0.08f, 0, 180);
        return Union(bag, handle);
    }
    // The ring cut from the face runs from radius 0.61 to 0.75, which leaves the rim from 0.75 to
    // 0.9.
    if (name == "icon/coin") {
        // A coin with a raised rim and a bar struck in its middle.
        float face = Subtract(Circle(p, {0, 0}, 0.9f), std::fabs(Len(p) - 0.68f) - 0.07f);
        return Subtract(face, Box(p, {0, 0}, {0.1f, 0.38f}, 0, 0.04f));
    }
    if (name == "spinner") return Arc(p, {0, 0}, 0.7f, 0.13f, 120, 60);
    if (name == "icon/star") {
        std::vector<P> v;
        for (int i = 0; i < 10; ++i) {
            // Odd corners are the inner ones; starting at 90 degrees puts a point at the top.
            float r = i % 2 ? 0.38f : 0.9f;
            float a = (90 + i * 36.0f) * Pi / 180;
            v.push_back({std::cos(a) * r, std::sin(a) * r - 0.05f});
        }
        return Polygon(p, v);
    }
    // Far beyond any real distance, this marks an unknown name for PaintIcon.
    return 1e9f;
}

}  // namespace

std::vector<uint8_t> Sprites::PaintIcon(const std::string& name, int size) {
    // One sample at the centre is enough to tell a known name from the 1e9 fallback.
    if (Icon(name, {0, 0}) >= 1e8f) return {};
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    float pixel = 2.0f / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Rows from the top: y grows downward in the picture, upward in icon units.
            P p{(x + 0.5f) * pixel - 1, 1 - (y + 0.5f) * pixel};
            float d = Icon(name, p);
            // Softens the edge over one pixel: d = 0 gives coverage 0.5 and alpha 128, half a
            // pixel inside gives 255 and half a pixel outside gives 0.
            float coverage = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
            uint8_t* px = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(std::lround(coverage * 255));
        }
    return rgba;
}

// The icon pointer in the result belongs to _icons and dies with Forget.
SpriteLook Sprites::Look(const std::string& name) {
    if (name.empty()) return {SpriteShape::Plain, nullptr};
    if (name == "rounded" || name == "panel") return {SpriteShape::Rounded, nullptr};
    if (name == "circle") return {SpriteShape::Circle, nullptr};
    if (name == "button") return {SpriteShape::Button, nullptr};
    if (name == "splash") return {SpriteShape::Splash, nullptr};
    if (name.rfind("icon/", 0) == 0 || name == "spinner") {
        auto it = _icons.find(name);
        if (it == _icons.end()) {
            constexpr int Size = 128;
            std::vector<uint8_t> pixels = PaintIcon(name, Size);
            std::unique_ptr<Texture> texture;
            if (!pixels.empty()) {
                texture = std::make_unique<Texture>();
                texture->Create(Size, Size, pixels.data());
            }
            // An unknown icon is stored as a null texture, so it is not tried again on each call.
            it = _icons.emplace(name, std::move(texture)).first;
        }
        if (it->second) return {SpriteShape::Icon, it->second.get()};
    }
    return {SpriteShape::Plain, nullptr};
}

}  // namespace platform::sdl
