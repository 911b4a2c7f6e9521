#pragma once
// Shows a primitive shape on its node, in a colour, or with a picture. The picture may be a
// render texture that a camera draws into (the drawn shape, for instance); its colour tints it.
// Drawn by the cameras whose culling mask holds the object's layer.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/RenderTexture.h"

namespace engine {

// The built-in shapes a mesh renderer can show, each centred on its node's origin and one unit
// across (the capsule two units tall, as the usual primitive; the quad faces -z, toward a
// camera that looks along +z).
enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Quad };

class MeshRenderer : public Component {
  public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color = Color::White();
    std::shared_ptr<RenderTexture> texture;  // none: plain colour
    bool lit = true;                         // false: flat colour, as for pictures

    MeshRenderer() = default;
    explicit MeshRenderer(PrimitiveMesh shape, Color tint = Color::White())
        : mesh(shape), color(tint) {}

    bool IsTransparent() const { return color.a < 1 || texture != nullptr; }

    std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
