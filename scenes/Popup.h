#pragma once
#include "engine/Object.h"
#include "scenes/SceneBase.h"

namespace Kelvarro {

class PopupAnimation;

// A dialog shown over the scenes; its transitions are its animation's, when it has one, and
// otherwise end within the call. A popup draws above the popup shield when it carries a canvas
// at a higher sorting order (content/Overlays.h lists the orders).
class Popup : public SceneBase {
  public:
    engine::Ref<PopupAnimation> animation;

    void AnimateIn() override;
    void AnimateOut() override;
    // The in transition has ended and the popup is fully on screen, just before the manager
    // hears of it.
    virtual void OnShown() {}
};

}  // namespace Kelvarro
