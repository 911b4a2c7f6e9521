/*
 * Converts points between world, viewport and screen space, and supplies the view matrix and the
 * drawing order. Screen conversions only scale by the pixel size and go through the viewport ones,
 * which work in the camera's own axes. Both directions take their extents from the same fitted
 * size or angle, so they stay inverse to each other while the pixel size and settings are
 * unchanged.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

int Camera::PixelWidth() const {
    if (targetTexture) return targetTexture->Width();
    World* world = World::CurrentOrNull();
    // At least 1, even with no world, so Aspect() never divides by zero on account of the screen.
    return world ? std::max(1, world->ScreenWidth()) : 1;
}

int Camera::PixelHeight() const {
    if (targetTexture) return targetTexture->Height();
    World* world = World::CurrentOrNull();
    return world ? std::max(1, world->ScreenHeight()) : 1;
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

namespace {
// How much taller than authored the picture is at `aspect`.
float FitScale(float fitAspect, float aspect) {
    // With fitAspect 0.5625 and aspect 0.45 the scale is 1.25: a half height of 5 becomes 6.25,
    // and the half width stays 2.8125.
    return fitAspect > 0 && aspect > 0 && aspect < fitAspect ? fitAspect / aspect : 1.0f;
}
}  // namespace

float Camera::OrthographicSizeShown(float aspect) const {
    return orthographicSize * FitScale(fitAspect, aspect > 0 ? aspect : Aspect());
}

float Camera::FieldOfViewShown(float aspect) const {
    const float scale = FitScale(fitAspect, aspect > 0 ? aspect : Aspect());
    if (scale == 1.0f) return fieldOfView;
    // Visible height grows with the tangent, not the angle: 60 degrees at scale 1.25 gives about
    // 71.6, not 75.
    return 2 * std::atan(std::tan(fieldOfView * Deg2Rad * 0.5f) * scale) * Rad2Deg;
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    // Half extents of the view at the requested distance, in the camera's own axes.
    float halfHeight = orthographic ? OrthographicSizeShown()
                                    : std::tan(FieldOfViewShown() * Deg2Rad * 0.5f) * viewport.z;
    float halfWidth = halfHeight * Aspect();
    Vector3 local{(viewport.x * 2 - 1) * halfWidth, (viewport.y * 2 - 1) * halfHeight, viewport.z};
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform& t = GetTransform();
    Vector3 local = t.Rotation().Inverse() * (world - t.Position());
    float halfHeight = orthographic ? OrthographicSizeShown()
                                    : std::tan(FieldOfViewShown() * Deg2Rad * 0.5f) * local.z;
    float halfWidth = halfHeight * Aspect();
    // In perspective, a point on the camera's plane has no extent to divide by, so it reports the
    // centre. Points behind have a negative half height and come out mirrored; the sign of z tells
    // them apart.
    if (std::fabs(halfHeight) < 1e-12f) return {0.5f, 0.5f, local.z};
    return {local.x / halfWidth * 0.5f + 0.5f, local.y / halfHeight * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint({screen.x / static_cast<float>(PixelWidth()),
                                 screen.y / static_cast<float>(PixelHeight()), screen.z});
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    Matrix4 flip;
    flip.At(2, 2) = -1;
    // The flip is applied last, so a point 5 units ahead gets z = -5. Unit scale keeps the node's
    // own scale out of the view.
    return flip * Matrix4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
}

std::unique_ptr<Component> Camera::Clone() const {
    return std::make_unique<Camera>(*this);
}

std::vector<Camera*> Camera::DrawOrder(World& world) {
    std::vector<Camera*> cameras;
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->Enabled()) cameras.push_back(c);
    // A stable sort keeps cameras of equal depth in the order the world listed them.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

}  // namespace engine
