#pragma once
// A clickable UI element. It is clicked when the primary pointer goes down and comes back up
// inside it while it takes presses; the hit area is the element's rectangle. While it takes
// none (not interactable, or the component disabled) it is drawn dimmed, labels included.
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
    // Whether a press on it would click it: interactable, enabled on an active object and not
    // on its way out. Whatever stops it, it looks dimmed.
    bool TakesPresses() const;
    // What a click does, for scripted players and tests that skip the pointer.
    virtual void Click();

    // Makes sure the world's UI is there to deliver clicks.
    void Awake() override;

    std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
