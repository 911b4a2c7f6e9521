#pragma once
// A line through a list of points, drawn with round ends and joins, its width and colour going
// from the start values to the end values along the line. Points are world coordinates unless
// `useWorldSpace` is cleared, in which case they are read in the node's local space.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class LineRenderer : public Component {
  public:
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool useWorldSpace = true;
    bool loop = false;

    int PositionCount() const { return static_cast<int>(_positions.size()); }
    // Grows with copies of the last point (or the origin), shrinks from the end.
    void SetPositionCount(int count);
    Vector3 GetPosition(int index) const;
    // An index outside the list is ignored, with an error in the log.
    void SetPosition(int index, Vector3 position);
    void SetPositions(std::vector<Vector3> positions) { _positions = std::move(positions); }
    const std::vector<Vector3>& Positions() const { return _positions; }
    // The points in world space, whichever space they are kept in.
    std::vector<Vector3> WorldPositions() const;

    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColor(Color color) { startColor = endColor = color; }

    std::unique_ptr<Component> Clone() const override;

  private:
    std::vector<Vector3> _positions;
};

}  // namespace engine
