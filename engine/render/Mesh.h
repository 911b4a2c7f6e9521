#pragma once
// The built-in shapes a mesh renderer can show, each centred on its node's origin and one unit
// across (the capsule two units tall, as the usual primitive; the quad faces -z, toward a
// camera that looks along +z).
namespace engine {

enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Quad };

}  // namespace engine
