#pragma once
// Debug shapes drawn over the scene in a developer view. Shapes are recorded with the gizmo
// matrix current when they were drawn; a renderer with a debug overlay draws and clears them.
#include <vector>

#include "engine/Math.h"

namespace engine::Gizmos {

struct WireSphere {
    Matrix4 matrix;  // local to world
    Vector3 center;  // in the matrix's space
    float radius;
};

const Matrix4& GetMatrix();
void SetMatrix(const Matrix4& matrix);
void DrawWireSphere(Vector3 center, float radius);
// The shapes recorded since the last call.
std::vector<WireSphere> TakeWireSpheres();

}  // namespace engine::Gizmos
