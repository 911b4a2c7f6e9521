#pragma once
// The primitive meshes the scenes are built from, in the sizes the game's authors expect:
// a cube of side 1, a sphere of diameter 1, a capsule 2 tall and 1 wide along y, a cylinder of
// the same size, a 1 x 1 quad in the xy plane facing -z and a 10 x 10 plane facing +y.
// Seen by the game's cameras (x right, y up, z into the screen) front faces wind clockwise.
#include "platform/sdl/GlResources.h"

namespace platform::sdl {

enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Quad, Plane, Count };

MeshData MakePrimitive(PrimitiveShape shape);

}  // namespace platform::sdl
