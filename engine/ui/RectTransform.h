#pragma once
// Where a UI element sits inside its parent's rectangle, in canvas units (origin bottom-left).
// The corners are anchored to fractions of the parent's rectangle and pushed by offsets; the
// node's local position then moves the element, and its local scale and z rotation act about
// the pivot. An element without one of these fills its parent.
//
//     ui::Place(*go).Stretch();                                 // fills the parent
//     ui::Place(*go).Anchored({0.5f, 0}, {200, 80}, {0, 60});   // bottom centre, 200x80, 60 up
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class GameObject;

class RectTransform : public Component {
  public:
    Vector2 anchorMin{0, 0};
    Vector2 anchorMax{1, 1};
    Vector2 offsetMin{0, 0};  // from the anchored bottom-left corner
    Vector2 offsetMax{0, 0};  // from the anchored top-right corner
    Vector2 pivot{0.5f, 0.5f};

    // Fills the parent, less an inset on every side.
    RectTransform& Stretch(float inset = 0);
    // A fixed size, its pivot at `position` from the anchor point (both ends at `anchor`).
    RectTransform& Anchored(Vector2 anchor, Vector2 size, Vector2 position = {});
    RectTransform& SetPivot(Vector2 p) {
        pivot = p;
        return *this;
    }

    std::unique_ptr<Component> Clone() const override;
};

namespace ui {
// The element's placement, added on first use.
RectTransform& Place(GameObject& object);
}  // namespace ui

}  // namespace engine
