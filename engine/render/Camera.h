#pragma once
// A camera: where the world is seen from and how. It looks along its node's forward (+z), x to
// the right and y up. Orthographic cameras show `orthographicSize` world units from the centre
// to the top edge; perspective ones a vertical `fieldOfView` in degrees. A camera with a
// `fitAspect` keeps the width of its picture on screens narrower than that: on a taller screen
// it shows more above and below rather than less at the sides. A camera draws the
// objects whose layer is in `cullingMask`, into the screen or into `targetTexture`, in order of
// `depth` (lower first). A camera on an inactive object, or disabled, draws nothing.
//
// Screen points are pixels from the bottom-left corner with z the distance in front of the
// camera; for an orthographic camera a point at depth 0 lands on the camera's own plane, so it
// follows the finger exactly.
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class World;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
  public:
    bool orthographic = false;
    float orthographicSize = 5;  // half height in world units
    float fieldOfView = 60;      // vertical, degrees
    // The narrowest shape (width over height) at which the picture shows all it is made to
    // show across; on a narrower screen the height shown grows by fitAspect / aspect, so a
    // phone taller than 9:16 sees the same width and more sky and ground. 0: no fit.
    float fitAspect = 0;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    int cullingMask = ~0;  // one bit per layer
    float depth = 0;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    // Draw into this picture instead of the screen.
    std::shared_ptr<RenderTexture> targetTexture;

    bool SeesLayer(int layer) const {
        return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0;
    }

    // The size of what the camera draws into: the target texture, or the world's screen.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;
    // What the camera shows on a picture of `aspect` (its own by default): `orthographicSize`
    // and `fieldOfView`, widened for `fitAspect`.
    float OrthographicSizeShown(float aspect = 0) const;
    float FieldOfViewShown(float aspect = 0) const;

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // Viewport points run 0..1 from the bottom-left; z as for screen points.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;

    // World to eye (the eye looking down -z, as renderers want).
    Matrix4 ViewMatrix() const;

    std::unique_ptr<Component> Clone() const override;

    // The cameras that draw this frame, lowest depth first, ties in creation order.
    static std::vector<Camera*> DrawOrder(World& world);
};

}  // namespace engine
