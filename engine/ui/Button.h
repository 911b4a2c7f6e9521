#pragma once
// A clickable UI element. It is clicked when the primary pointer goes down and comes back up
// inside it while it is interactable; the hit area is the element's rectangle. Its images are
// drawn dimmed while it is not interactable.
#include <memory>

#include "engine/Component.h"
#include "engine/ui/ClickEvent.h"

namespace engine {

class Button : public Component {
  public:
    bool interactable = true;
    ClickEvent onClick;

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    // What a click does, for scripted players and tests that skip the pointer.
    void Click();

    // Makes sure the world's UI is there to deliver clicks.
    void Awake() override;

    std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
