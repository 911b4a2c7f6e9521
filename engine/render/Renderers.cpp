// Copies of the render components for templates, and the line's point list.
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

// The member-wise copy shares the texture with the original, so both show the same picture.
std::unique_ptr<Component> MeshRenderer::Clone() const {
    return std::make_unique<MeshRenderer>(*this);
}

void LineRenderer::SetPositionCount(int count) {
    if (count < 0) count = 0;
    // Taken before the resize, while the last point still exists: growing from 3 to 5 points
    // repeats the third twice, which adds no visible length until the new points are set.
    Vector3 fill = _positions.empty() ? Vector3{} : _positions.back();
    _positions.resize(static_cast<size_t>(count), fill);
}

Vector3 LineRenderer::GetPosition(int index) const {
    // Unlike SetPosition, a bad index is not logged here; the caller gets a default vector.
    if (index < 0 || index >= PositionCount()) return {};
    return _positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= PositionCount()) {
        Log::Error("LineRenderer.SetPosition: index " + std::to_string(index) + " is outside the " +
                   std::to_string(PositionCount()) + " positions");
        return;
    }
    _positions[static_cast<size_t>(index)] = position;
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
    // The list is returned by value in both cases, so callers may change it without touching the
    // line.
    if (useWorldSpace) return _positions;
    std::vector<Vector3> out;
    out.reserve(_positions.size());
    Matrix4 m = GetTransform().LocalToWorldMatrix();
    for (Vector3 p : _positions) out.push_back(m.MultiplyPoint(p));
    return out;
}

std::unique_ptr<Component> LineRenderer::Clone() const {
    return std::make_unique<LineRenderer>(*this);
}

}  // namespace engine
