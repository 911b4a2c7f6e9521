#pragma once
// A screen-space surface for UI. A canvas with no canvas above it covers the whole screen:
// it is laid out in canvas units at a reference resolution and scaled to the screen so that
// the reference fits, the longer side of the screen gaining room. Canvases draw in
// `sortingOrder`, and in hierarchy order where that ties; inside a canvas, elements draw in
// hierarchy order, later ones on top. A canvas under another canvas is part of it unless it
// overrides the sorting, in which case it draws at its own `sortingOrder`.
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Canvas : public Component {
  public:
    int sortingOrder = 0;
    bool overrideSorting = false;
    Vector2 referenceResolution{540, 960};

    void Awake() override;
    std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
