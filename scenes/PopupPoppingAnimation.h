#pragma once
// Pops the popup up from nothing with an overshoot, and shrinks it away with a small swell
// first. Each call starts a new scale tween; none is kept or killed.
#include "scenes/PopupAnimation.h"

namespace Kelvarro {

class PopupPoppingAnimation : public PopupAnimation {
  public:
    float duration = 0.3f;  // fixed, not authored

    void AnimateIn() override;
    void AnimateOut() override;
};

}  // namespace Kelvarro
